#pragma once
// The group list's sort sheet: the A to Z and Z to A choice over a two-way binding to the list's
// order, under the sheet's own bar with its close button. A choice is written at once, so the list
// behind re-sorts while the sheet stays open. Main thread only.

#include "channels/ChannelFiltersSheet.h"

class CategoryGroupsSortSheet : public ChannelSheetFrame {
public:
    explicit CategoryGroupsSortSheet(ChannelSortOrderPickerSection::Binding sortOrder, QWidget* parent = nullptr);

    platform::ui::SegmentedPicker* sortPicker() const { return sortSection_->picker(); }

private:
    void sync();

    ChannelSortOrderPickerSection* sortSection_;
};
