#pragma once
// The group list's sort sheet: the A to Z and Z to A choice over a two-way binding to the list's
// order, under the sheet's own bar with its close button. A choice is written at once, so the list
// behind re-sorts while the sheet stays open. Main thread only.

#include "channels/ChannelFiltersSheet.h"

#include <QWidget>

namespace platform::ui {
class Button;
class Form;
class LocalizedTexts;
class NavigationStack;
} // namespace platform::ui

class CategoryGroupsSortSheet : public QWidget {
public:
    explicit CategoryGroupsSortSheet(ChannelSortOrderPickerSection::Binding sortOrder, QWidget* parent = nullptr);

    platform::ui::SegmentedPicker* sortPicker() const { return sortSection_->picker(); }
    platform::ui::Button* closeButton() const { return close_; }

private:
    void sync();

    platform::ui::LocalizedTexts* texts_;
    platform::ui::NavigationStack* stack_;
    platform::ui::Form* form_;
    platform::ui::Button* close_;
    ChannelSortOrderPickerSection* sortSection_;
};
