#pragma once
// The body every catalogue screen shares: its rows in an inset-grouped list (no pad grid) under a
// stack of faces that fills the screen. Main thread only.

#include "channels/xtream/XtreamListViewModel.h"

class QWidget;
class XtreamRowDelegate;

namespace platform::ui {
class FaceStack;
class ListView;
template <typename T>
class ValueListModel;
} // namespace platform::ui

struct XtreamRowList {
    platform::ui::ValueListModel<XtreamListRow>* model;
    platform::ui::ListView* list;
    platform::ui::FaceStack* faces;
};

/// Lays the list and its faces out as `screen`'s only content; the list is named `listName`
/// and paints its rows with `delegate`.
XtreamRowList makeXtreamRowList(QWidget* screen, const QString& listName, XtreamRowDelegate* delegate);
