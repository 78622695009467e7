#pragma once

#include "Documentation/CameraSource.h"
#include "Documentation/PhotoPicker.h"

#include <QCoroTask>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pole::ui {
class PictureView;
}

namespace pole::screens {

class ScreenContext;

// The photographs of the current record. The screen compacts the slots,
// shows each photograph with its delete button and offers the first free
// slot; a photograph comes from the camera or a JPEG or PNG file and is
// stored in the database. A file photograph's file goes with it only from
// the record's own media folder.
class ImagesScreen {
public:
    explicit ImagesScreen(ScreenContext& context);

    void show();
    bool hasPhoto(int slot) const;
    QCoro::Task<void> deleteImage(int slot);
    QCoro::Task<void> chooseImage(int slot);

    // Where photographs come from; empty: the platform's cameras and file dialog
    // (tests put their own in).
    std::function<std::vector<camera::CameraDevice>()> listCameraDevices;
    camera::CameraSourceFactory cameraSources;
    PhotoPicker pickPhoto;

private:
    QCoro::Task<void> loadPhoto(QPointer<ui::PictureView> image, QPointer<QWidget> frame, std::int64_t id, int slot,
                                std::string path);

    ScreenContext& context_;
};

}  // namespace pole::screens
