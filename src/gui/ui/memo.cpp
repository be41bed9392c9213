#include "memo.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <QTextOption>

namespace Tabulon {

TMemo::TMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

TMemo::~TMemo() = default;

QStringList TMemo::lines() const
{
    QString text = toPlainText();
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList result = text.split(breaks);
    if (result.size() > 1 && result.constLast().isEmpty())
        result.removeLast();
    return result;
}

void TMemo::setLines(const QStringList &lines)
{
    QString text = lines.join(u'\n');
    // A last line that is empty needs its own line break to count as a line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        text += u'\n';
    setPlainText(text);
}

void TMemo::appendLine(const QString &line)
{
    QStringList all = lines();
    all.append(line);
    setLines(all);
}

Qt::Alignment TMemo::alignment() const
{
    return document()->defaultTextOption().alignment();
}

void TMemo::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

} // namespace Tabulon
