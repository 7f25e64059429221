#pragma once
// The in-app rating request: our small rating dialog over the given window.
//
// Threading: main thread only. Returns at once; the dialog is modeless and closes itself. Like the
// system's own request it may decide not to show anything (for example without a window).

class QWidget;

namespace platform::services {

/// Asks for a rating over `window`; nothing happens when `window` is null or hidden.
void requestStoreReview(QWidget* window);

} // namespace platform::services
