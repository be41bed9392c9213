#include "application.h"

#include <tabulon/tabulonerror.h>

#include <QDialog>
#include <QFont>
#include <QMessageBox>

namespace Tabulon {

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

Application::~Application() = default;

FormRegistry::~FormRegistry()
{
    clear();
}

void FormRegistry::release()
{
    m_owned.clear();
    m_current.clear();
    m_mainForm.clear();
}

void FormRegistry::clear()
{
    // Newest first, so that a form never outlives one created before it that
    // it may refer to.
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
    // In a host application the boxes carry the host's name, as its own do.
    if (!instance() && QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName();
    return g_title;
}

void Application::setTitle(const QString &title)
{
    g_title = title;
}

void FormRegistry::adopt(QWidget *widget)
{
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [](const QPointer<QWidget> &p) { return p.isNull(); }),
                  m_owned.end());
    m_owned.append(widget);
}

QList<QWidget *> FormRegistry::forms() const
{
    QList<QWidget *> result;
    for (const auto &p : m_owned)
        if (p)
            result.append(p.data());
    return result;
}

void Application::endWithMainForm()
{
    auto *main = qobject_cast<QDialog *>(mainForm());
    if (!main)
        return;
    connect(main, &QDialog::finished, this, [main] {
        // Modal windows first, newest first: each close ends its modal run.
        for (int closed = 0; closed < 1000; ++closed) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            modal->close();
            if (modal->isVisible())
                modal->hide(); // one that refuses to close still goes
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible() && !w->close())
                w->hide();
        // Ends every event loop running, the nested ones of modal runs included.
        QCoreApplication::exit(0);
    });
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

namespace {
// The forms Tabulon's dialogs make inside a host application.
class HostForms : public QObject
{
public:
    explicit HostForms(QCoreApplication *app)
        : QObject(app)
    {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { registry.clear(); });
        // The report's layouts name their fonts as the program does.
        installFontSubstitutions();
    }
    // Going with the application object, after its own clean-up has taken
    // the windows down: forms still left (the host never ran or never left
    // its event loop) can no longer be deleted and are let go with the process.
    ~HostForms() override { registry.release(); }
    FormRegistry registry;
};
} // namespace

FormRegistry *findFormRegistry() noexcept
{
    if (Application *app = Application::instance())
        return &app->formRegistry();
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    static QPointer<HostForms> host;
    if (!host)
        host = new HostForms(app);
    return &host->registry;
}

FormRegistry &formRegistry()
{
    FormRegistry *forms = findFormRegistry();
    if (!forms)
        throw Error(QStringLiteral("Tabulon's windows need a QApplication."));
    return *forms;
}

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
        } catch (const Error &e) {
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

} // namespace Tabulon
