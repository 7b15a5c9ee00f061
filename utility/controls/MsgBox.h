#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// The one way the utility asks the user something: message boxes by text key and the file
// dialogs. Tests answer in advance (SetNextAnswer, SetNextFileName); every message shown is
// recorded so a test can check what the user would have seen.
class CMsgBox
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    // Shows the body and caption of a message key (LangText) and returns the button pressed.
    static Button Show(QWidget* pParent, const char* pszKey,
                       QMessageBox::Icon eIcon = QMessageBox::Information,
                       Buttons buttons = QMessageBox::Ok, Button eDefault = QMessageBox::NoButton);
    // The same with a body and caption already made (formatted messages).
    static Button ShowText(QWidget* pParent, const QString& strBody, const QString& strCaption,
                           QMessageBox::Icon eIcon = QMessageBox::Information,
                           Buttons buttons = QMessageBox::Ok,
                           Button eDefault = QMessageBox::NoButton);

    // A message key's text already formatted with its arguments (LangText::Format): shown like
    // ShowText and recorded under its key.
    static Button ShowFormatted(QWidget* pParent, const char* pszKey, const QString& strText,
                                QMessageBox::Icon eIcon = QMessageBox::Information,
                                Buttons buttons = QMessageBox::Ok,
                                Button eDefault = QMessageBox::NoButton);

    // File dialogs; an empty name when the user cancels.
    static QString GetOpenFileName(QWidget* pParent, const QString& strCaption,
                                   const QString& strFolder, const QString& strFilter);
    static QString GetSaveFileName(QWidget* pParent, const QString& strCaption,
                                   const QString& strFolder, const QString& strFilter);

    // --- test seam ---
    // The answer of the next message box, which is then not shown. Answers queue up in order.
    static void SetNextAnswer(Button eAnswer);
    // The name the next file dialog returns without being shown (an empty name = cancel).
    static void SetNextFileName(const QString& strName);
    // When set, a message box or file dialog with no answer queued is not shown either: the
    // message box returns its default button (else its first one), a file dialog an empty name.
    static void SetNonInteractive(bool bOn);
    // The folder or file name the last file dialog proposed.
    static QString LastProposedName();
    // The title the last file dialog had (or would have had).
    static QString LastFileDialogTitle();

    // One message shown (or answered in advance), for tests to inspect.
    struct stSHOWN
    {
        QString strKey; // empty for ShowText
        QString strBody;
        QString strCaption;
        QMessageBox::Icon eIcon;
        Button eAnswer;
        Button eDefault; // the button Enter presses (NoButton: the box's own choice)
    };
    static QList<stSHOWN> Shown();
    static void ClearShown();
};
