#pragma once

#include <functional>

class QDialog;

// A report whose preview window can be set up by whoever shows it: the master form gives every
// report of its data modules the same window (DwAsignarRptPreview) without knowing the engine.
class IRptPreview {
public:
    using TPreviewEvent = std::function<void(QDialog* preview)>;
    virtual ~IRptPreview() = default;
    // Runs on the preview window before it shows; readable and reassignable.
    virtual TPreviewEvent& PreviewEvent() = 0;
};
