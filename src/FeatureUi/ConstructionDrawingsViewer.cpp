#include "FeatureUi/ConstructionWorkflow.h"

#include "Calculators/ConstructionDrawings.h"
#include "Ui/Background.h"
#include "Ui/ContentDialog.h"
#include "Ui/PictureView.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

// The installed drawings of one family at a time, one per page with its name
// as the caption. Choosing the picture yields that name; "Advanced" asks for
// the reference document. Only the drawing on the page is loaded, on the
// thread pool; a load that finishes after a later page was asked for, or
// after the dialog closed, changes nothing.

namespace fs = std::filesystem;

namespace pole::ui {
namespace {

using Viewer = ConstructionWorkflow::Viewer;

// The controls a page change and a picture load touch.
struct ViewerPage {
    QPointer<QLabel> caption;
    QPointer<QPushButton> picture;
    QPointer<PictureView> image;
    QPointer<QPushButton> previous;
    QPointer<QPushButton> next;
    QPointer<QLabel> status;
};

// The window's height less room for the rest of the dialog, within 120 to 360.
int pictureHeight(const QWidget* root) {
    const int height = root != nullptr ? root->height() : 0;
    return std::clamp(height - 340, 120, 360);
}

QCoro::Task<void> loadViewerImage(ViewerPage page, std::shared_ptr<Viewer> viewer, fs::path file, std::int32_t request,
                                  ConstructionWorkflow::PictureReader read) {
    const auto current = [&] { return viewer->open && viewer->request == request; };
    QImage picture;
    QString failure;
    try {
        // Named values only: see runInBackground.
        auto work = [read = std::move(read), file] { return read(file); };
        QCoro::Task<QImage> reading = runInBackground(std::move(work));
        picture = co_await reading;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("The picture could not be read.");
    }
    if (!current()) co_return;
    if (failure.isNull() && picture.isNull()) failure = QStringLiteral("The picture could not be read.");
    if (!failure.isNull()) {
        viewer->loaded = false;
        if (page.status != nullptr) page.status->setText(QStringLiteral("Drawing unavailable: ") + failure);
        if (page.picture != nullptr) page.picture->setEnabled(false);
        co_return;
    }
    if (page.image != nullptr) page.image->setPicture(picture, picture.size());
    viewer->loaded = true;
    if (page.picture != nullptr) page.picture->setEnabled(true);
}

void showDrawing(const ViewerPage& page, const std::shared_ptr<Viewer>& viewer,
                 const ConstructionWorkflow::PictureReader& read) {
    ++viewer->request;
    viewer->loaded = false;
    if (page.picture != nullptr) page.picture->setEnabled(false);
    if (page.image != nullptr) page.image->setPicture(QImage(), QSize());

    const std::size_t count = viewer->drawings.size();
    if (page.previous != nullptr) page.previous->setEnabled(count > 0 && viewer->index > 0);
    if (page.next != nullptr) page.next->setEnabled(count > 0 && viewer->index + 1 < count);
    if (count == 0) {
        if (page.caption != nullptr) page.caption->clear();
        if (page.status != nullptr) page.status->setText(QStringLiteral("No drawings installed for this family."));
        return;
    }
    const fs::path& file = viewer->drawings[viewer->index];
    const QString name = QString::fromStdString(constructionDrawingName(file));
    if (page.caption != nullptr) page.caption->setText(name);
    if (page.status != nullptr) page.status->clear();
    if (page.picture != nullptr) page.picture->setAccessibleName(QStringLiteral("Select construction ") + name);
    loadViewerImage(page, viewer, file, viewer->request, read);
}

QLabel* viewerText(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(name);
    return label;
}

}  // namespace

QCoro::Task<std::string> ConstructionWorkflow::helpDialog() {
    QPointer<ContentDialog> shown = dialog(QStringLiteral("Construction Drawings"));
    const TextFinisher finisher{shown, std::make_shared<std::string>()};
    const auto viewer = std::make_shared<Viewer>();
    const fs::path folder = drawingsFolder();
    const PictureReader read = readPicture;

    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QList<QWidget*> familyButtons;
    for (const char letter : {'A', 'B', 'C'}) familyButtons << action(QString(QChar::fromLatin1(letter)), Plain);
    layout->addWidget(row(familyButtons));

    ViewerPage page;
    page.caption = viewerText(QString(), QStringLiteral("Drawing name"));
    page.caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(page.caption);

    const int height = pictureHeight(root);
    page.picture = action(QString(), Transparent);
    page.picture->setObjectName(QStringLiteral("constructionPicture"));
    page.picture->setAccessibleName(QStringLiteral("Construction drawing"));
    page.picture->setFixedHeight(height);
    page.picture->setEnabled(false);
    page.image = new PictureView(height);
    page.image->setFixedHeight(height);
    page.image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* pictureLayout = new QVBoxLayout(page.picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addWidget(page.image);
    layout->addWidget(page.picture);

    page.previous = action(QStringLiteral("<--"), Plain);
    page.next = action(QStringLiteral("-->"), Plain);
    page.previous->setEnabled(false);
    page.next->setEnabled(false);
    layout->addWidget(row({page.previous.data(), page.next.data()}));

    page.status = viewerText(QStringLiteral("Select A, B, or C to view the installed drawings."),
                             QStringLiteral("Drawings status"));
    page.status->setWordWrap(true);
    layout->addWidget(page.status);

    QPushButton* cancel = action(QStringLiteral("Cancel"), Plain);
    QPushButton* advanced = action(QStringLiteral("Advanced"), Plain);
    layout->addWidget(row({cancel, advanced}));

    for (int i = 0; i < familyButtons.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        auto* button = static_cast<QPushButton*>(familyButtons[i]);
        QObject::connect(button, &QPushButton::clicked, button, [page, viewer, folder, read, letter] {
            try {
                viewer->drawings = constructionDrawings(folder, letter);
                viewer->index = 0;
                showDrawing(page, viewer, read);
            } catch (const std::exception& failure) {
                // The page keeps what it showed; with nothing listed it can
                // neither be chosen nor paged.
                ++viewer->request;
                viewer->drawings.clear();
                viewer->loaded = false;
                if (page.status != nullptr) page.status->setText(QString::fromUtf8(failure.what()));
            }
        });
    }
    QObject::connect(page.previous, &QPushButton::clicked, page.previous, [page, viewer, read] {
        if (viewer->index == 0) return;
        --viewer->index;
        showDrawing(page, viewer, read);
    });
    QObject::connect(page.next, &QPushButton::clicked, page.next, [page, viewer, read] {
        if (viewer->index + 1 >= viewer->drawings.size()) return;
        ++viewer->index;
        showDrawing(page, viewer, read);
    });
    QObject::connect(page.picture, &QPushButton::clicked, page.picture, [viewer, finisher] {
        if (!viewer->loaded || viewer->index >= viewer->drawings.size()) return;
        finisher.finishWithText(constructionDrawingName(viewer->drawings[viewer->index]));
    });
    QObject::connect(cancel, &QPushButton::clicked, cancel, [finisher] { finisher.finishWithText(std::string()); });
    QObject::connect(advanced, &QPushButton::clicked, advanced,
                     [finisher] { finisher.finishWithText(kAdvancedChoice); });

    shown->setContent(panel);
    // Loads still under way find the dialog closed, however it closed.
    struct Closing {
        std::shared_ptr<Viewer> viewer;
        ~Closing() { viewer->open = false; }
    } closing{viewer};
    QCoro::Task<void> presented = present(shown);
    co_await presented;
    co_return *finisher.result;
}

}  // namespace pole::ui
