#include "Ui/DragGlide.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pole::ui {
namespace {

// How fast a glide slows, in pixels per millisecond per millisecond: a flick
// at one pixel a millisecond runs on about 170 pixels in a third of a second.
constexpr double kDeceleration = 0.003;
// Slower than this the finger was placing the content, not throwing it.
constexpr double kSlowest = 0.2;
// A faster flick glides as this one does.
constexpr double kFastest = 6.0;

const QString kGlideName = QStringLiteral("dragGlide");
constexpr char kInitialSpeed[] = "pole_initialSpeed";

QVariantAnimation* glideOf(const QAbstractScrollArea* area) {
    return area != nullptr ? area->findChild<QVariantAnimation*>(kGlideName, Qt::FindDirectChildrenOnly) : nullptr;
}

// Moves a bar to where the glide has brought it; true while it can still move
// that way.
bool glideBar(QScrollBar* bar, int start, double travel) {
    if (bar == nullptr || travel == 0.0) return false;
    bar->setValue(start + static_cast<int>(std::lround(travel)));
    return travel > 0 ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
}

}  // namespace

void startGlide(QAbstractScrollArea* area, QPointF velocity) {
    if (area == nullptr) return;
    stopGlide(area);
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (speed < kSlowest) return;
    const QPointF direction = velocity / speed;
    const double initial = std::min(speed, kFastest);
    const double duration = initial / kDeceleration;

    auto* glide = glideOf(area);
    if (glide == nullptr) {
        glide = new QVariantAnimation(area);
        glide->setObjectName(kGlideName);
    }
    glide->disconnect();
    glide->setProperty(kInitialSpeed, initial);
    QScrollBar* across = area->horizontalScrollBar();
    QScrollBar* down = area->verticalScrollBar();
    const int acrossStart = across->value();
    const int downStart = down->value();
    // The elapsed milliseconds are animated; the distance follows from them.
    glide->setStartValue(0.0);
    glide->setEndValue(duration);
    glide->setDuration(std::max(1, static_cast<int>(std::lround(duration))));
    QObject::connect(glide, &QVariantAnimation::valueChanged, glide, [=](const QVariant& value) {
        const double elapsed = value.toDouble();
        const double distance = initial * elapsed - kDeceleration * elapsed * elapsed / 2.0;
        const bool acrossMoves = glideBar(across, acrossStart, direction.x() * distance);
        const bool downMoves = glideBar(down, downStart, direction.y() * distance);
        if (!acrossMoves && !downMoves && elapsed > 0.0) glide->stop();
    });
    glide->start();
}

bool stopGlide(QAbstractScrollArea* area) {
    QVariantAnimation* glide = glideOf(area);
    if (glide == nullptr || glide->state() != QAbstractAnimation::Running) return false;
    const double elapsed = glide->currentValue().toDouble();
    const double speed = glide->property(kInitialSpeed).toDouble() - kDeceleration * elapsed;
    glide->stop();
    return speed >= kSlowest;
}

bool isGliding(const QAbstractScrollArea* area) {
    const QVariantAnimation* glide = glideOf(area);
    return glide != nullptr && glide->state() == QAbstractAnimation::Running;
}

}  // namespace pole::ui
