#include "form.h"

#include "application.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace Tabulon {

Form::Form(QWidget *parent)
    : QDialog(parent)
{
    // Forms are top-level windows with the usual title-bar buttons, not dialogs
    // with a help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

Form::~Form() = default;

void Form::runCreate()
{
    if (m_created)
        return;
    m_created = true;
    ui::guard([this] { FormCreate(); });
}

int Form::showModal()
{
    return exec();
}

void Form::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        ui::guard([this] { FormShow(); });
    QDialog::showEvent(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    CloseAction action = CloseAction::Hide;
    m_closing = true;
    ui::guard([&] { FormClose(action); });
    m_closing = false;
    QDialog::closeEvent(event);
    if (action == CloseAction::Free && event->isAccepted())
        deleteLater();
}

void Form::done(int result)
{
    // A modal run ended by a button (done/accept/reject) passes the close
    // handler the same way as a close through the title bar.
    if (!m_closing && isVisible()) {
        CloseAction action = CloseAction::Hide;
        m_closing = true;
        ui::guard([&] { FormClose(action); });
        m_closing = false;
        QDialog::done(result);
        if (action == CloseAction::Free)
            deleteLater();
        return;
    }
    QDialog::done(result);
}

} // namespace Tabulon
