#pragma once
// Paints one row of a catalogue list: an optional leading symbol, the row's text verbatim on as
// many lines as it needs, and at the trailing edge the disclosure chevron of a row that opens the
// next list or the accent play symbol of a row that plays. Main thread only.

#include "channels/xtream/XtreamListViewModel.h"
#include "platform/ui/RowDelegate.h"

#include <functional>

class XtreamRowDelegate : public platform::ui::RowDelegate {
public:
    enum class Trailing { disclosure, play };
    /// The leading symbol of a row; empty for none.
    using LeadingSymbol = std::function<QString(const XtreamListRow&)>;

    /// Spacing between the text and the trailing symbol, and between the leading symbol and the text.
    static constexpr int spacing = 10;
    /// Above and below the text of a row taller than the minimum.
    static constexpr int verticalPadding = 10;

    explicit XtreamRowDelegate(Trailing trailing, LeadingSymbol leadingSymbol = {}, QObject* parent = nullptr);

protected:
    int contentHeight(const QModelIndex& index, platform::ui::ListStyle style, int width) const override;
    QMargins contentPadding(const QModelIndex& index, platform::ui::ListStyle style) const override;
    void paintContent(QPainter& painter, const platform::ui::RowContext& context, const QModelIndex& index) const override;
    int separatorIndent(const QModelIndex& index) const override;

private:
    int textWidth(int contentWidth) const;

    Trailing trailing_;
    LeadingSymbol leadingSymbol_;
};
