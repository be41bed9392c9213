#pragma once

#include <QPixmap>
#include <QToolButton>

#include <functional>

/**
 * A flat button with caption and picture that takes no keyboard focus. A click
 * (mouse released over the button) calls Click(), which runs the host's click
 * handler OnClick under the application's error handling.
 */
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);

    bool flat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    /** Sets the picture with its normal and disabled states; a null disabled state is derived. */
    void setGlyph(const QPixmap &normal, const QPixmap &disabled = QPixmap());

    /** The host's click handler, run first by Click(); may be empty. */
    std::function<void(QObject *sender)> OnClick;

    /** The click dispatch: runs OnClick. Subclasses add behaviour after calling it. */
    virtual void Click();
};
