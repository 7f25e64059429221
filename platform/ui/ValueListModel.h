#pragma once
// A list model over an immutable, implicitly shared list of value structs, optionally in titled
// sections whose headers are rows of their own (flattened: header, its values, next header, ...).
//
// Threading: main thread only.
//
// Signals: a new list or new sections are one model reset (modelAboutToBeReset, modelReset); a
// changed value is one dataChanged of its row. Nothing else is ever emitted: no row insertions or
// removals, no layout changes. Views that must keep their scroll position across a reset ask
// lastResetKeepsScrollPosition() in their modelReset handler (ListView does).
//
// The model never writes into the lists it is given, so handing it a view model's list copies
// nothing; a changed value is kept beside the list until the next reset, so one change costs the
// same with 10 rows as with 100,000 whatever else holds the list. A view (setRows()) shows chosen
// positions of values that the owner shares with the model and may change in place: a search or
// a sort of a million rows costs the positions alone.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace platform::ui {

enum class RowKind { value, header };

/// What a reset does to the views' scroll position.
enum class ScrollPosition {
    top,  // back to the first row: a different list
    keep, // the same offset (clamped to the new length) and the same current row: the same list reloaded
};

/// The part of a value model that knows no value type: rows, sections and their headers.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        rowKindRole = Qt::UserRole + 1, // RowKind as int
        sectionRole,                    // index of the row's section
        firstInSectionRole,             // bool: the first value row of its section
        lastInSectionRole,              // bool: the last value row of its section
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    /// Display and accessible text: a header's title, or the value's text (see ValueListModel).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Value rows are enabled and selectable; header rows are neither (keyboard moves skip them).
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind rowKind(int row) const;
    /// Whether any row is a header (such lists have rows of two heights).
    bool hasHeaders() const { return headerCount_ > 0; }
    int sectionCount() const { return static_cast<int>(spans_.size()); }
    /// The section of a row (headers included); -1 outside the model.
    int sectionOfRow(int row) const;
    QString sectionTitle(int section) const;
    /// The row of the `offset`th value of `section`; -1 when there is none.
    int rowOfValue(int section, int offset) const;
    bool isFirstInSection(int row) const;
    bool isLastInSection(int row) const;
    /// The number of value rows (headers not counted).
    int valueCount() const { return rowCount_ - headerCount_; }

    /// Gives each value row an accessible description (its list's delegate names the row's buttons).
    void setAccessibleDescriber(std::function<QString(const QModelIndex&)> describer) { describer_ = std::move(describer); }

    /// How the last reset asked views to scroll.
    ScrollPosition lastResetScrollPosition() const { return lastReset_; }
    bool lastResetKeepsScrollPosition() const { return lastReset_ == ScrollPosition::keep; }

protected:
    struct SectionShape {
        QString title; // empty: no header row
        int valueCount = 0;
    };
    /// Replaces the shape inside one reset; `swap` stores the new values between begin and end.
    void resetShape(const QList<SectionShape>& shapes, ScrollPosition scroll, const std::function<void()>& swap);
    /// Section and offset of a value row; false for a header or a row outside the model.
    bool locate(int row, int& section, int& offset) const;
    virtual QString valueText(int section, int offset) const = 0;

private:
    struct Span {
        int firstRow = 0;    // the header's row, or the first value's when there is no header
        int headerRows = 0;  // 0 or 1
        int valueCount = 0;
        QString title;
    };

    QList<Span> spans_;
    int rowCount_ = 0;
    int headerCount_ = 0;
    ScrollPosition lastReset_ = ScrollPosition::top;
    std::function<QString(const QModelIndex&)> describer_;
};

/// One section of values: a title (empty for none) over its values.
template <typename T>
struct ListSection {
    QString title;
    QList<T> values;
};

/// A list model over values of type T. Delegates read the value of a row with value().
template <typename T>
class ValueListModel : public ListModel {
public:
    using TextFunction = std::function<QString(const T&)>;

    /// `text` gives a value's display and accessible text (type-ahead search, screen readers, tests).
    explicit ValueListModel(TextFunction text = {}, QObject* parent = nullptr)
        : ListModel(parent), text_(std::move(text))
    {
    }

    /// One reset to `values`, in one section without a header.
    void setValues(QList<T> values, ScrollPosition scroll = ScrollPosition::top)
    {
        QList<ListSection<T>> sections;
        sections.append(ListSection<T>{{}, std::move(values)});
        setSections(std::move(sections), scroll);
    }

    /// One reset to `sections`; a section with a title gets a header row, also when it has no values.
    /// The very lists the model shows already (the same shared data, no value changed since) are no
    /// reset at all, so a screen may hand its lists over on every sync.
    void setSections(QList<ListSection<T>> sections, ScrollPosition scroll = ScrollPosition::top)
    {
        if (showsAlready(sections)) {
            return;
        }
        QList<SectionShape> shapes;
        shapes.reserve(sections.size());
        for (const ListSection<T>& section : sections) {
            shapes.append({section.title, static_cast<int>(section.values.size())});
        }
        resetShape(shapes, scroll, [this, &sections] {
            sections_ = std::move(sections);
            shared_.reset();
            positions_.clear();
            changed_.clear();
        });
    }

    /// One reset to a view of `values`, shared with their owner: row i shows values[positions[i]], in
    /// one section without a header. The owner may change a value in place and then call
    /// valueChanged() for each row that shows it; it never adds or removes values the model shows
    /// (it hands over other values). The very view shown already is no reset.
    void setRows(std::shared_ptr<const QList<T>> values, QList<int> positions,
                 ScrollPosition scroll = ScrollPosition::top)
    {
        if (changed_.isEmpty() && shared_ && shared_ == values && positions.size() == positions_.size()
            && positions.constData() == positions_.constData()) {
            return;
        }
        resetShape({{QString(), static_cast<int>(positions.size())}}, scroll, [&] {
            sections_.clear();
            shared_ = std::move(values);
            positions_ = std::move(positions);
            changed_.clear();
        });
    }

    /// The owner changed the value that `row` shows in place: one dataChanged of that row. Ignored
    /// for a header row or a row outside the model.
    void valueChanged(int row)
    {
        int section = 0;
        int offset = 0;
        if (locate(row, section, offset)) {
            const QModelIndex changedIndex = index(row);
            emit dataChanged(changedIndex, changedIndex);
        }
    }

    /// Replaces the value of one value row: one dataChanged of that row. Ignored for a header row or
    /// a row outside the model.
    void setValue(int row, T value)
    {
        int section = 0;
        int offset = 0;
        if (!locate(row, section, offset)) {
            return;
        }
        changed_.insert(row, std::move(value));
        const QModelIndex changedIndex = index(row);
        emit dataChanged(changedIndex, changedIndex);
    }

    /// The value of a row; null for a header row or a row outside the model. Valid until the next
    /// reset or change of that row.
    const T* value(int row) const
    {
        if (!changed_.isEmpty()) {
            if (auto found = changed_.constFind(row); found != changed_.constEnd()) {
                return &found.value();
            }
        }
        int section = 0;
        int offset = 0;
        if (!locate(row, section, offset)) {
            return nullptr;
        }
        if (shared_) {
            return &shared_->at(positions_.at(offset));
        }
        return &sections_.at(section).values.at(offset);
    }
    const T* value(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == this ? value(index.row()) : nullptr;
    }

    /// The value of `index` when its model is a ValueListModel<T>; null otherwise (delegates).
    static const T* valueOf(const QModelIndex& index)
    {
        const auto* model = dynamic_cast<const ValueListModel<T>*>(index.model());
        return model ? model->value(index) : nullptr;
    }

    /// Every value in row order, changes included.
    QList<T> values() const
    {
        QList<T> all;
        all.reserve(valueCount());
        for (int row = 0; row < rowCount(); ++row) {
            if (const T* found = value(row)) {
                all.append(*found);
            }
        }
        return all;
    }

    /// The first value row whose value satisfies `predicate`; -1 when none does.
    template <typename Predicate>
    int findRow(Predicate predicate) const
    {
        for (int row = 0; row < rowCount(); ++row) {
            const T* found = value(row);
            if (found && predicate(*found)) {
                return row;
            }
        }
        return -1;
    }

protected:
    QString valueText(int section, int offset) const override
    {
        if (!text_) {
            return {};
        }
        const int row = rowOfValue(section, offset);
        const T* found = value(row);
        return found ? text_(*found) : QString();
    }

private:
    bool showsAlready(const QList<ListSection<T>>& sections) const
    {
        if (shared_ || !changed_.isEmpty() || sections.size() != sections_.size()) {
            return false;
        }
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const ListSection<T>& given = sections.at(i);
            const ListSection<T>& shown = sections_.at(i);
            if (given.title != shown.title || given.values.size() != shown.values.size()
                || given.values.constData() != shown.values.constData()) {
                return false;
            }
        }
        return true;
    }

    TextFunction text_;
    QList<ListSection<T>> sections_;
    std::shared_ptr<const QList<T>> shared_; // a view's values (setRows()); sections_ is empty then
    QList<int> positions_;                   // a view's rows, as positions in shared_
    QHash<int, T> changed_; // values replaced since the last reset, by row
};

} // namespace platform::ui
