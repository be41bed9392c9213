#pragma once

#include "fontsubstitutions.h"
#include "form.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <typeindex>
#include <utility>

namespace Tabulon {

/**
 * The forms a program makes for its windows and dialogs: owns them, keeps the
 * current reference of each form class created through createForm, and
 * deletes the forms left, newest first, when it goes or is cleared. Used on the
 * user-interface thread only.
 */
class FormRegistry
{
public:
    FormRegistry() = default;
    ~FormRegistry();
    FormRegistry(const FormRegistry &) = delete;
    FormRegistry &operator=(const FormRegistry &) = delete;

    /**
     * Creates a form owned by the registry and makes it the current form of
     * its class before its creation handler runs. A later creation replaces the
     * reference and leaves the earlier form alive.
     */
    template<class F, class... Args>
    F *createForm(Args &&...args)
    {
        F *form = new F(std::forward<Args>(args)...);
        adopt(form);
        m_current[std::type_index(typeid(F))] = form;
        if (!m_mainForm)
            m_mainForm = form;
        form->runCreate();
        return form;
    }

    /** Creates a form owned by the registry without touching any current reference. */
    template<class F, class... Args>
    F *createOwned(Args &&...args)
    {
        F *form = new F(std::forward<Args>(args)...);
        adopt(form);
        form->runCreate();
        return form;
    }

    /** The newest form of class F created through createForm; nullptr when none or destroyed. */
    template<class F>
    F *current() const
    {
        auto it = m_current.find(std::type_index(typeid(F)));
        return it == m_current.end() ? nullptr : qobject_cast<F *>(it->second.data());
    }

    /** The first form created through createForm. */
    QWidget *mainForm() const { return m_mainForm; }

    /** Takes ownership of a top-level widget. */
    void adopt(QWidget *widget);

    /** Forms owned and still alive, in creation order. */
    QList<QWidget *> forms() const;

    /** Deletes the forms left, newest first, so that no form outlives one created before it. */
    void clear();
    /** Forgets the forms without deleting them. */
    void release();

private:
    std::map<std::type_index, QPointer<QWidget>> m_current;
    QList<QPointer<QWidget>> m_owned;
    QPointer<QWidget> m_mainForm;
};

/**
 * The application object: owns every form (its FormRegistry), and is the one
 * place that catches errors raised in event handlers and shows them.
 */
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    /** The running application object, or nullptr when none was made. */
    static Application *instance();

    /**
     * Caption of message and error boxes: the title set here in the program
     * ("Tabulon" unless set); in a host application without this application
     * object, the host's application name.
     */
    static QString title();
    static void setTitle(const QString &title);

    /** See FormRegistry::createForm. */
    template<class F, class... Args>
    F *createForm(Args &&...args)
    {
        return m_forms.createForm<F>(std::forward<Args>(args)...);
    }
    /** See FormRegistry::createOwned. */
    template<class F, class... Args>
    F *createOwned(Args &&...args)
    {
        return m_forms.createOwned<F>(std::forward<Args>(args)...);
    }
    template<class F>
    F *current() const
    {
        return m_forms.current<F>();
    }
    QWidget *mainForm() const { return m_forms.mainForm(); }
    /** Takes ownership of a top-level widget: it is destroyed when the application ends. */
    void adopt(QWidget *widget) { m_forms.adopt(widget); }
    QList<QWidget *> forms() const { return m_forms.forms(); }
    FormRegistry &formRegistry() { return m_forms; }

    /**
     * Makes the main form's closing end the program (the main form must be a
     * dialog-based form): every window still open above or beside it (Print
     * Options, Page Setup, a preview, a message box) closes with it, newest
     * modal first, and every modal run and the event loop end.
     */
    void endWithMainForm();

    bool notify(QObject *receiver, QEvent *event) override;

private:
    FormRegistry m_forms; // goes before the application object itself
};

namespace ui {

/**
 * The forms of the running program: the application object's; in another
 * program that only has a QApplication (Tabulon's button placed in a host
 * application), a registry of its own whose forms are deleted when the event
 * loop ends. Throws Error when there is no QApplication.
 */
FormRegistry &formRegistry();

/** The running program's forms as formRegistry() finds them; nullptr without a QApplication. */
FormRegistry *findFormRegistry() noexcept;

/** The current form of class F (FormRegistry::current); nullptr when none. */
template<class F>
F *currentForm()
{
    FormRegistry *forms = findFormRegistry();
    return forms ? forms->current<F>() : nullptr;
}

enum class BoxKind { Message, Error };

/**
 * Shows a modal box with the text, the application title as caption and one OK
 * button; returns when the user dismisses it. Every message and error box of the
 * program goes through here.
 */
void showBox(BoxKind kind, const QString &text);
inline void showMessage(const QString &text)
{
    showBox(BoxKind::Message, text);
}
inline void showError(const QString &text)
{
    showBox(BoxKind::Error, text);
}

/**
 * Replaces the boxes by a call of the observer (tests); an empty observer
 * restores the real boxes.
 */
using BoxObserver = std::function<void(BoxKind, const QString &)>;
void setBoxObserver(BoxObserver observer);

/** Shows the exception being handled in an error box; call only inside a catch block. */
void showCurrentException() noexcept;

/** Runs fn under the application's error handling: an error is shown and swallowed. */
template<class Fn>
void guard(Fn &&fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        showCurrentException();
    }
}

/**
 * A slot functor that runs a member handler under the error handling, for
 * connect(): connect(button, &QAbstractButton::clicked, form, ui::handler(form, &F::xClick, button)).
 * The handler receives the given sender.
 */
template<class Obj, class Sender>
auto handler(Obj *obj, void (Obj::*fn)(QObject *), Sender *sender)
{
    return [obj, fn, sender]() { guard([&] { (obj->*fn)(sender); }); };
}
template<class Obj>
auto handler(Obj *obj, void (Obj::*fn)())
{
    return [obj, fn]() { guard([&] { (obj->*fn)(); }); };
}

} // namespace ui

} // namespace Tabulon
