/*
 * Checks how the application object creates forms and what becomes of exceptions thrown in form,
 * click and event handlers. createForm makes the new form the current one of its type, then runs
 * its creation handler; an error there or in a later handler ends in a message box, and the
 * program goes on. BoxRecorder collects the box texts, so it has to exist before the action that
 * may fail. The application object is shared by the tests, so each one deletes the forms it
 * creates.
 */
#include "application.h"
#include "tabulontest.h"
#include <tabulon/tabulonerror.h>

#include <QPointer>
#include <QPushButton>

using namespace Tabulon;

namespace {

// A form that notes what its handlers see and throws on request, so a test can make creation or
// showing fail.
class ProbeForm : public Form
{
    Q_OBJECT
public:
    QString seenAtCreate;
    bool throwOnCreate = false;
    bool throwOnShow = false;
    int shows = 0;
    // Static, because FormCreate runs inside createForm, before the caller has a pointer through
    // which it could set a flag on the form.
    static inline bool s_throwOnCreate = false;

protected:
    void FormCreate() override
    {
        // The handler looks itself up through the application: this yields the form itself only if
        // it was registered before the handler ran.
        auto *self = Application::instance()->current<ProbeForm>();
        seenAtCreate = self == this ? QStringLiteral("self") : QStringLiteral("other");
        if (s_throwOnCreate)
            throw Error(QStringLiteral("create failed"));
    }
    void FormShow() override
    {
        // Counted before the throw, so a show that fails is counted too.
        ++shows;
        if (throwOnShow)
            throw Error(QStringLiteral("show failed"));
    }
};

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT
private slots:
    void createFormSetsCurrentBeforeCreationHandler();
    void laterCreationReplacesReferenceAndKeepsEarlierForm();
    void errorInCreationIsShownAndFormStillExists();
    void errorInShowIsShownAndFormStillOpens();
    void errorInClickHandlerIsShownAndProgramGoesOn();
    void boxesGoThroughOneObservableFunction();
};

void tst_Application::createFormSetsCurrentBeforeCreationHandler()
{
    auto *f = Application::instance()->createForm<ProbeForm>();
    QCOMPARE(f->seenAtCreate, QStringLiteral("self"));
    QCOMPARE(Application::instance()->current<ProbeForm>(), f);
    delete f;
    QCOMPARE(Application::instance()->current<ProbeForm>(), nullptr);
}

void tst_Application::laterCreationReplacesReferenceAndKeepsEarlierForm()
{
    // A QPointer becomes null when its object is destroyed, so the check of first below shows that
    // creating the second form did not delete it.
    QPointer<ProbeForm> first = Application::instance()->createForm<ProbeForm>();
    QPointer<ProbeForm> second = Application::instance()->createForm<ProbeForm>();
    QCOMPARE(Application::instance()->current<ProbeForm>(), second.data());
    QVERIFY(first);
    QVERIFY(Application::instance()->forms().contains(first.data()));
    delete first;
    delete second;
}

void tst_Application::errorInCreationIsShownAndFormStillExists()
{
    BoxRecorder boxes;
    ProbeForm::s_throwOnCreate = true;
    auto *f = Application::instance()->createForm<ProbeForm>();
    // Reset at once, since the flag holds for every ProbeForm and would make the forms of later
    // tests throw as well.
    ProbeForm::s_throwOnCreate = false;
    QVERIFY(f);
    // Comparing the whole list also proves that the error was shown once and not repeated.
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("create failed")});
    QCOMPARE(Application::instance()->current<ProbeForm>(), f);
    delete f;
}

void tst_Application::errorInShowIsShownAndFormStillOpens()
{
    BoxRecorder boxes;
    auto *f = Application::instance()->createForm<ProbeForm>();
    f->throwOnShow = true;
    f->show();
    QVERIFY(f->isVisible());
    QCOMPARE(f->shows, 1);
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("show failed")});
    delete f;
}

void tst_Application::errorInClickHandlerIsShownAndProgramGoesOn()
{
    BoxRecorder boxes;
    QPushButton button;
    int after = 0;
    // Slots run in the order they were connected. The guard keeps the exception inside this first
    // slot, so the counter connected next still runs on each click.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     [] { ui::guard([] { throw Error(QStringLiteral("handler failed")); }); });
    QObject::connect(&button, &QPushButton::clicked, &button, [&after] { ++after; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(boxes.errors, (QStringList{QStringLiteral("handler failed"), QStringLiteral("handler failed")}));
    QCOMPARE(after, 2);

    // An event handler that throws without its own guard is caught before the event loop.
    struct Thrower : QObject
    {
        bool event(QEvent *e) override
        {
            // Other events go on to QObject, so only the posted one fails. It throws a standard
            // exception, not the library's Error, and its what() text is expected in the box.
            if (e->type() == QEvent::User)
                throw std::runtime_error("raw event failed");
            return QObject::event(e);
        }
    } thrower;
    // postEvent takes ownership of the event, which therefore has to be created with new.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.errors.last(), QStringLiteral("raw event failed"));
}

void tst_Application::boxesGoThroughOneObservableFunction()
{
    BoxRecorder boxes;
    ui::showMessage(QStringLiteral("hello"));
    ui::showError(QStringLiteral("oops"));
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("hello")});
    QCOMPARE(boxes.errors, QStringList{QStringLiteral("oops")});
    QCOMPARE(Application::title(), QStringLiteral("Tabulon"));
}

// The .moc file included next supplies the meta-object code for the Q_OBJECT classes defined in
// this source file; without it the program would not link.
TABULON_TEST_MAIN(tst_Application)
#include "tst_application.moc"
