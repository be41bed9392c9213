#pragma once

#include <tabulon/tabulon_export.h>

#include <QColor>
#include <QPixmap>
#include <QToolButton>

#include <functional>
#include <memory>

namespace Tabulon {

/**
 * A flat button with caption and picture that takes no keyboard focus. A click
 * (mouse released over the button) calls Click() under the application's
 * error handling, which emits activated(): an error thrown by a receiver
 * connected to it (directly, as by default) is shown in an error box, never
 * passed to Qt's event loop. User-interface thread only, as every widget.
 */
class TABULON_EXPORT SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    /** A button without caption or picture, drawn by the style (not flat). */
    explicit SpeedButton(QWidget *parent = nullptr);
    ~SpeedButton() override;

    /** Whether the button is drawn without a face until the mouse is over it. */
    bool flat() const;
    /** Sets whether the button is flat. */
    void setFlat(bool flat);

    /** The text on the button. */
    QString caption() const;
    /** Sets the text on the button. */
    void setCaption(const QString &caption);

    /** Sets the picture with its normal and disabled states; a null disabled state is derived. */
    void setGlyph(const QPixmap &normal, const QPixmap &disabled = QPixmap());

    /**
     * For a flat button on a picture: the colour of an outline drawn around the
     * caption, so that it reads on any part of the picture. While set, the
     * button paints no face in any state: hover raises a thin edge, pressing
     * sinks it and moves the caption, disabled greys the caption. Invalid (the
     * default): the style paints the button.
     */
    QColor captionOutline() const;
    /** Sets the caption's outline colour; invalid for none. */
    void setCaptionOutline(const QColor &color);
    /** The colour the caption is painted in now (ButtonText, grey while disabled). */
    QColor captionColor() const;

    /** The click dispatch: emits activated(). Subclasses add behaviour after calling it. */
    virtual void Click();

signals:
    /**
     * The button was clicked: emitted by Click() on the user-interface thread,
     * before what a subclass does on a click. A click runs it under the
     * application's error handling, so a directly connected receiver may
     * throw Tabulon::Error to show its message in an error box.
     */
    void activated();

protected:
    /** Paints the outlined caption when one is set, else leaves it to the style. */
    void paintEvent(QPaintEvent *event) override;
    /** Repaints an outlined caption when the mouse enters or leaves. */
    bool event(QEvent *event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Tabulon
