#pragma once
// Asks for the in-app rating prompt in the right window. Whether a prompt shows is the platform
// layer's decision. Main thread only; returns at once; never fails.

class QWidget;

namespace StoreReviewHelper {

/// Requests the prompt in reviewWindow(); does nothing when there is none.
void requestReview();

/// The first visible application window that is active; else the first visible top-level widget
/// when it is an application window (not a popup, tool tip or dialog); else none.
QWidget* reviewWindow();

} // namespace StoreReviewHelper
