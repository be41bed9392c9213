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

/**
 * The application object: owns every form, keeps the current reference of each
 * form class created through it, and is the one place that catches errors
 * raised in event handlers and shows them.
 */
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    /** The running application object, or nullptr when none was made. */
    static Application *instance();

    /** Caption of message and error boxes. */
    static QString title();
    static void setTitle(const QString &title);

    /**
     * Creates a form owned by the application and makes it the current form of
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

    /** Creates a form owned by the application without touching any current reference. */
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

    /** Takes ownership of a top-level widget: it is destroyed when the application ends. */
    void adopt(QWidget *widget);

    /** Forms owned by the application and still alive, in creation order. */
    QList<QWidget *> forms() const;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::map<std::type_index, QPointer<QWidget>> m_current;
    QList<QPointer<QWidget>> m_owned;
    QPointer<QWidget> m_mainForm;
};

namespace ui {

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
