#pragma once

#include <QStringList>
#include <QWidget>

namespace dotwren {

/// A label that breaks its text into lines at its width between any two
/// characters. Spaces, full-width ones included, take room like any other
/// character, even at the end of a line, so a run of spaces pushes the text
/// after it along by its own width. Lines that do not fit wholly below each
/// other are left out.
class WrapAnywhereLabel : public QWidget
{
    Q_OBJECT
public:
    explicit WrapAnywhereLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    /// Distance between the tops of two lines; 0 takes the font's line spacing.
    int linePitch() const;
    void setLinePitch(int pixels);

    /// The text broken into lines at the label's width and font.
    QStringList lines() const;
    /// How many of those lines the label's height shows.
    int visibleLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_linePitch = 0;
};

} // namespace dotwren
