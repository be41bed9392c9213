/*
 * Routes the button's clicked signal to the virtual Click(), so that a subclass's override runs
 * under the same error handling, and matches the button style to its picture.
 */
#include "speedbutton.h"

#include "application.h"

#include <QIcon>

TSpeedButton::TSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QAbstractButton::clicked, this, [this] { ui::guard([this] { Click(); }); });
}

void TSpeedButton::setGlyph(const QPixmap &normal, const QPixmap &disabled)
{
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled);
    setIcon(icon);
    // A null picture has no size to take over; the button then shows its caption only.
    if (!normal.isNull())
        setIconSize(normal.size());
    setToolButtonStyle(normal.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::Click()
{
    if (OnClick)
        OnClick(this);
}
