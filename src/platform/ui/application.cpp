#include "application.h"

#include "tabulonerror.h"

#include <QFont>
#include <QMessageBox>

namespace {
QString g_title = QStringLiteral("Tabulon");
ui::BoxObserver g_observer;
} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(g_title);
    ui::installFontSubstitutions();
}

Application::~Application()
{
    // Forms left with the application go with it, newest first, so that a form
    // never outlives one created before it that it may refer to.
    for (qsizetype i = m_owned.size() - 1; i >= 0; --i)
        delete m_owned.at(i).data();
    m_owned.clear();
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

QString Application::title()
{
    return g_title;
}

void Application::setTitle(const QString &title)
{
    g_title = title;
}

void Application::adopt(QWidget *widget)
{
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [](const QPointer<QWidget> &p) { return p.isNull(); }),
                  m_owned.end());
    m_owned.append(widget);
}

QList<QWidget *> Application::forms() const
{
    QList<QWidget *> result;
    for (const auto &p : m_owned)
        if (p)
            result.append(p.data());
    return result;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Handlers wrap their own bodies with ui::guard; this is the last line, so
    // that no error ever unwinds into the event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ui::showCurrentException();
        return false;
    }
}

namespace ui {

void showBox(BoxKind kind, const QString &text)
{
    if (g_observer) {
        g_observer(kind, text);
        return;
    }
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, Application::title(), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void setBoxObserver(BoxObserver observer)
{
    g_observer = std::move(observer);
}

void showCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const TabulonError &e) {
            showError(e.message());
        } catch (const std::exception &e) {
            showError(QString::fromUtf8(e.what()));
        } catch (...) {
            showError(QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // Showing the box failed as well; there is nothing left to tell the user with.
    }
}

} // namespace ui
