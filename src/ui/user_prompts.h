#pragma once
// Every modal question and message of the program goes through here, so that
// tests can answer them without a dialog ever blocking.

#include <QString>

class QWidget;
class QPrinter;

// The answer to a question about results that would be lost.
enum class DiscardAnswer { Save, Discard, Cancel };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // A full path, or an empty string when the user cancels. The dialogs open
    // in `startFolder` (empty: the working folder).
    virtual QString openFileName(QWidget* parent, const QString& qtFilter, const QString& startFolder = {}) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& defaultName, const QString& qtFilter,
                                 const QString& startFolder = {}) = 0;

    // A modal message box with caption "ZEPA-k Series" and an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;

    // The print dialog; true when the user chose a printer (set up in `printer`).
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;

    // A modal question with caption "ZEPA-k Series" and the buttons Save (the
    // default, Alt+S), Discard (Alt+D) and Cancel; Escape and the close box answer Cancel.
    virtual DiscardAnswer askToDiscard(QWidget* parent, const QString& question) = 0;

    // The prompts in use: the real dialogs unless a test installed its own.
    static UserPrompts& current();
    // Installs `prompts` (not owned); nullptr brings back the real dialogs.
    static void install(UserPrompts* prompts);
};

// The real Qt dialogs.
class QtUserPrompts final : public UserPrompts {
public:
    QString openFileName(QWidget* parent, const QString& qtFilter, const QString& startFolder) override;
    QString saveFileName(QWidget* parent, const QString& defaultName, const QString& qtFilter,
                         const QString& startFolder) override;
    void message(QWidget* parent, const QString& text) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    DiscardAnswer askToDiscard(QWidget* parent, const QString& question) override;
};

inline const QString kProgramCaption = QStringLiteral("ZEPA-k Series");
