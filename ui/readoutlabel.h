#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

namespace dotwren {

/// A one-line, centred label drawn straight onto whatever lies behind it.
/// The pointer readout changes on most moves of a drag, and laying out text
/// costs many times what the brush itself does; so each character is drawn
/// once into a small image and the readout is put together from those.
class ReadoutLabel : public QWidget
{
    Q_OBJECT
public:
    ReadoutLabel(const QString &text, QWidget *parent);

    QString text() const { return m_text; }
    void setText(const QString &text);

    /// What lies behind the label: `image` with the label's top-left corner
    /// at `at`; a null image for none. With a backdrop the label paints itself
    /// entirely, so nothing under it has to be repainted when it changes.
    void setBackdrop(QImage image, QPoint at);
    QImage backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Glyph
    {
        QImage image;
        qreal advance;
    };
    const Glyph &glyph(QChar c);

    QString m_text;
    QHash<QChar, Glyph> m_glyphs;
    QImage m_backdrop;
    QPoint m_backdropAt;
};

} // namespace dotwren
