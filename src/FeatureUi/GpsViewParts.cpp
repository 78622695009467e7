#include "FeatureUi/GpsViewParts.h"

#include "Devices/GpsMonitor.h"
#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/Columns.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"

#include <QCoroTimer>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace pole::ui {

QFont nmeaLogFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixelSize);
    return font;
}

QLabel* nmeaLogText(const QString& text) {
    auto* log = new QLabel(text);
    log->setTextFormat(Qt::PlainText);
    log->setFont(nmeaLogFont(11));
    log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    log->setAccessibleName(QStringLiteral("NMEA log"));
    return log;
}

QLabel* gpsText(const QString& text, int pixelSize, bool wrap) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

QPushButton* gpsTextButton(const QString& text) {
    auto* button = new QPushButton(captionText(text));
    setAccessibleText(button, text);
    button->setAutoDefault(false);
    button->setMinimumHeight(kTouchMinimum);
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

namespace {

// A scroll area that lets the page's own background show through.
QScrollArea* seeThroughScroller(QWidget* content) {
    auto* scroller = new QScrollArea();
    scroller->setWidget(content);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroller;
}

}  // namespace

QScrollArea* sidewaysScroller(QWidget* content, int height) {
    QScrollArea* scroller = seeThroughScroller(content);
    scroller->setWidgetResizable(false);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (height > 0) scroller->setFixedHeight(height);
    return scroller;
}

QScrollArea* verticalScroller(QWidget* content) {
    QScrollArea* scroller = seeThroughScroller(content);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return scroller;
}

Grid* sideBySide(std::initializer_list<QWidget*> children, const std::vector<double>& weights, double spacing) {
    QWidget panel;
    for (QWidget* child : children) appendToPanel(&panel, child);
    return stack(&panel, weights, spacing);
}

QWidget* gpsColumn(std::initializer_list<QWidget*> children, int spacing) {
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) layout->addWidget(child);
    // Rows keep their own heights; spare height stays below them.
    layout->addStretch(1);
    return panel;
}

QCoro::Task<void> pollUntil(std::function<bool()> done) {
    using namespace std::chrono_literals;
    while (!done()) {
        QCoro::Task<void> pause = QCoro::sleepFor(50ms);
        co_await pause;
    }
}

QCoro::Task<void> stopWithoutBlocking(std::shared_ptr<GpsMonitor> monitor) {
    monitor->requestStop();
    QCoro::Task<void> ended = pollUntil([monitor] { return !monitor->readerActive(); });
    co_await ended;
    monitor->stop();
}

}  // namespace pole::ui
