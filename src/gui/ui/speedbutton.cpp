#include <tabulon/speedbutton.h>

#include "application.h"

#include <algorithm>

#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace Tabulon {

struct SpeedButton::Private
{
    QColor m_captionOutline;
};

SpeedButton::SpeedButton(QWidget *parent)
    : QToolButton(parent),
      d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QAbstractButton::clicked, this, [this] { ui::guard([this] { Click(); }); });
}

void SpeedButton::setGlyph(const QPixmap &normal, const QPixmap &disabled)
{
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    if (!disabled.isNull())
        icon.addPixmap(disabled, QIcon::Disabled);
    setIcon(icon);
    if (!normal.isNull())
        setIconSize(normal.size());
    setToolButtonStyle(normal.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void SpeedButton::Click()
{
    emit activated();
}

bool SpeedButton::flat() const
{
    return autoRaise();
}

void SpeedButton::setFlat(bool flat)
{
    setAutoRaise(flat);
}

QString SpeedButton::caption() const
{
    return text();
}

void SpeedButton::setCaption(const QString &caption)
{
    setText(caption);
}

QColor SpeedButton::captionOutline() const
{
    return d->m_captionOutline;
}

SpeedButton::~SpeedButton() = default;

void SpeedButton::setCaptionOutline(const QColor &color)
{
    d->m_captionOutline = color;
    setAttribute(Qt::WA_Hover, color.isValid() || testAttribute(Qt::WA_Hover));
    update();
}

QColor SpeedButton::captionColor() const
{
    const QColor text = palette().color(QPalette::Active, QPalette::ButtonText);
    if (isEnabled())
        return text;
    // Greyed, but as light as the caption's own brightness allows, so that it
    // still stands out from its outline.
    const int grey = std::clamp(qGray(text.rgb()) * 4 / 5, 96, 200);
    return QColor(grey, grey, grey);
}

bool SpeedButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        if (d->m_captionOutline.isValid())
            update();
        break;
    default: break;
    }
    return QToolButton::event(event);
}

void SpeedButton::paintEvent(QPaintEvent *event)
{
    if (!d->m_captionOutline.isValid()) {
        QToolButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect();
    const bool down = isDown() || isChecked();
    const bool hot = isEnabled() && underMouse();

    // No face: the picture below stays. Hover raises an edge, pressing sinks it.
    if (down || hot) {
        const QColor light(255, 255, 255, 170), dark(0, 0, 0, 150);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(down ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setRenderHint(QPainter::Antialiasing);
    }

    QRect content = r.adjusted(2, 2, -2, -2);
    if (down)
        content.translate(1, 1);
    const QIcon glyph = icon();
    if (!glyph.isNull()) {
        const QSize size = iconSize();
        const QPixmap pm = glyph.pixmap(size, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QRect at(content.left(), content.top() + (content.height() - size.height()) / 2, size.width(),
                       size.height());
        p.drawPixmap(at, pm);
        content.setLeft(at.right() + 4);
    }

    const QString caption = text();
    if (caption.isEmpty())
        return;
    const QFontMetricsF fm(font());
    const qreal width = fm.horizontalAdvance(caption);
    const QPointF origin(content.left() + (content.width() - width) / 2,
                         content.top() + (content.height() - fm.height()) / 2 + fm.ascent());
    QPainterPath path;
    path.addText(origin, font(), caption);
    // The outline first, then the caption over it.
    p.setPen(QPen(d->m_captionOutline, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(captionColor());
    p.drawPath(path);
}

} // namespace Tabulon
