#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

class QTextLayout;

namespace pole::ui {

// One stretch of a text block in its own colour and weight. An invalid colour
// takes the block's colour.
struct TextRun {
    QString text;
    QColor colour;
    bool bold = false;
};

// Plain text (never markup) that wraps, stacks its lines exactly lineHeight apart,
// shows at most maxLines of them and can end a cut text with an ellipsis.
class TextBlock : public QWidget {
    Q_OBJECT

public:
    explicit TextBlock(QWidget* parent = nullptr);
    explicit TextBlock(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setRuns(std::vector<TextRun> runs);
    QString text() const;
    const std::vector<TextRun>& runs() const { return runs_; }

    void setColour(const QColor& colour);
    void setWrapping(bool wrap);
    // 0 shows every line.
    void setMaxLines(int lines);
    // 0 uses the font's own line spacing.
    void setLineHeight(qreal height);
    void setEllipsis(bool ellipsis);
    void setAlignment(Qt::Alignment horizontal);

    // Lines the whole text takes at that width, whatever maxLines says.
    int lineCountForWidth(int width) const;
    qreal effectiveLineHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void prepare(QTextLayout& layout, const QString& text, int offset, int width, bool wrap) const;
    QString layoutText() const;
    void changed();

    std::vector<TextRun> runs_;
    QColor colour_;
    bool wrap_ = true;
    int maxLines_ = 0;
    qreal lineHeight_ = 0;
    bool ellipsis_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace pole::ui
