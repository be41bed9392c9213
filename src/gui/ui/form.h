#pragma once

#include <QDialog>

namespace Tabulon {

/**
 * Base of every window of the program. A form runs its creation handler once,
 * after the application has set any reference to it, and its show and close
 * handlers under the application's error handling: an error in FormCreate or
 * FormShow is shown in an error box and the form still opens.
 */
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    /** What a close does with the form once it is hidden. */
    enum class CloseAction { Hide, Free };

    /** Runs FormCreate under the error handling; called once by Application. */
    void runCreate();

    /** Shows the form modally and returns its modal result. */
    int showModal();

protected:
    /** Creation handler: runs once, after the form's controls exist. */
    virtual void FormCreate() {}
    /** Show handler: runs every time the form is about to become visible. */
    virtual void FormShow() {}
    /** Close handler: runs on every close; may choose to free the form. */
    virtual void FormClose(CloseAction &action) { Q_UNUSED(action); }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    bool m_created = false;
    bool m_closing = false;
};

} // namespace Tabulon
