#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace Tabulon {

/**
 * A multi-line plain-text box read and written as a list of lines. Tab moves
 * the focus on instead of typing a tab.
 */
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);
    ~TMemo() override;

    /**
     * The lines of the text, split at LF, CRLF or CR. An empty text has no
     * lines, and a line break that ends the text opens no further line.
     */
    QStringList lines() const;

    /** Replaces the text by the lines; an empty list empties the box. */
    void setLines(const QStringList &lines);

    /** Adds a line after the last one. */
    void appendLine(const QString &line);

    /** How every line is aligned between the box's edges. */
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
};

} // namespace Tabulon
