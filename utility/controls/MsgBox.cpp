/*
 * Puts message boxes and file dialogs through one place where an answer can be supplied in
 * advance. A message takes the oldest queued answer, else in non-interactive mode a default, else
 * it opens a real box; file dialogs follow the same order with queued names. The queues, the mode
 * flag and the record of messages are shared by the whole process, so they outlast each call and
 * carry over until used, changed or cleared.
 */
#include "utility/controls/MsgBox.h"

#include <QFileDialog>
#include <QList>
#include <QQueue>

#include "utility/base/LangText.h"

namespace
{
// Each queued answer is used by one box, whichever comes next, and is not checked against the
// buttons that box offers.
QQueue<CMsgBox::Button> g_queAnswers;
QQueue<QString> g_queFileNames;
bool g_bNonInteractive = false;
QList<CMsgBox::stSHOWN> g_lstShown;

CMsgBox::Button FirstButton(CMsgBox::Buttons buttons, CMsgBox::Button eDefault)
{
    if (eDefault != QMessageBox::NoButton)
        return eDefault;
    // Buttons are single bits, tried from the lowest up: Yes with No gives Yes, whatever order the
    // box would show them in.
    for (unsigned nBit = QMessageBox::FirstButton; nBit <= QMessageBox::LastButton; nBit <<= 1)
        if (buttons.testFlag(static_cast<CMsgBox::Button>(nBit)))
            return static_cast<CMsgBox::Button>(nBit);
    return QMessageBox::NoButton;
}

CMsgBox::Button Ask(QWidget* pParent, const QString& strKey, const QString& strBody,
                    const QString& strCaption, QMessageBox::Icon eIcon, CMsgBox::Buttons buttons,
                    CMsgBox::Button eDefault)
{
    CMsgBox::Button eAnswer;
    if (!g_queAnswers.isEmpty())
        eAnswer = g_queAnswers.dequeue();
    else if (g_bNonInteractive)
        eAnswer = FirstButton(buttons, eDefault);
    else
    {
        QMessageBox box(eIcon, LangText::TitleOf(strCaption), strBody, buttons, pParent);
        if (eDefault != QMessageBox::NoButton)
            box.setDefaultButton(eDefault);
        eAnswer = static_cast<CMsgBox::Button>(box.exec());
    }
    // Recorded after the answer is known, so a box still open is not in the list yet.
    g_lstShown.append({strKey, strBody, LangText::TitleOf(strCaption), eIcon, eAnswer, eDefault});
    return eAnswer;
}

// True means strName is the final result, even when empty (a cancel); false tells the caller to
// open the real dialog.
bool TakeFileName(QString& strName)
{
    if (!g_queFileNames.isEmpty())
    {
        strName = g_queFileNames.dequeue();
        return true;
    }
    if (g_bNonInteractive)
    {
        strName.clear();
        return true;
    }
    return false;
}
QString g_strLastProposed;
QString g_strLastTitle;
} // namespace

CMsgBox::Button CMsgBox::Show(QWidget* pParent, const char* pszKey, QMessageBox::Icon eIcon,
                              Buttons buttons, Button eDefault)
{
    // One looked-up text holds both parts and is split into body and caption here.
    const QString strText = LangText::Text(pszKey);
    return Ask(pParent, QString::fromLatin1(pszKey), LangText::BodyOf(strText),
               LangText::CaptionOf(strText), eIcon, buttons, eDefault);
}

CMsgBox::Button CMsgBox::ShowText(QWidget* pParent, const QString& strBody,
                                  const QString& strCaption, QMessageBox::Icon eIcon,
                                  Buttons buttons, Button eDefault)
{
    return Ask(pParent, {}, strBody, strCaption, eIcon, buttons, eDefault);
}

CMsgBox::Button CMsgBox::ShowFormatted(QWidget* pParent, const char* pszKey,
                                       const QString& strText, QMessageBox::Icon eIcon,
                                       Buttons buttons, Button eDefault)
{
    return Ask(pParent, QString::fromLatin1(pszKey), LangText::BodyOf(strText),
               LangText::CaptionOf(strText), eIcon, buttons, eDefault);
}

QString CMsgBox::GetOpenFileName(QWidget* pParent, const QString& strCaption,
                                 const QString& strFolder, const QString& strFilter)
{
    QString strName;
    // Noted before a queued name is taken, so it can be read even when no dialog opens.
    g_strLastProposed = strFolder;
    // The caption is often a button's text: its access key is no part of a title.
    g_strLastTitle = LangText::TitleOf(strCaption);
    if (TakeFileName(strName))
        return strName;
    return QFileDialog::getOpenFileName(pParent, g_strLastTitle, strFolder, strFilter);
}

QString CMsgBox::GetSaveFileName(QWidget* pParent, const QString& strCaption,
                                 const QString& strFolder, const QString& strFilter)
{
    QString strName;
    g_strLastProposed = strFolder;
    // The caption is often a button's text: its access key is no part of a title.
    g_strLastTitle = LangText::TitleOf(strCaption);
    if (TakeFileName(strName))
        return strName;
    return QFileDialog::getSaveFileName(pParent, g_strLastTitle, strFolder, strFilter);
}

void CMsgBox::SetNextAnswer(Button eAnswer)
{
    g_queAnswers.enqueue(eAnswer);
}

void CMsgBox::SetNextFileName(const QString& strName)
{
    g_queFileNames.enqueue(strName);
}

void CMsgBox::SetNonInteractive(bool bOn)
{
    g_bNonInteractive = bOn;
}

QString CMsgBox::LastProposedName()
{
    return g_strLastProposed;
}

QString CMsgBox::LastFileDialogTitle()
{
    return g_strLastTitle;
}

QList<CMsgBox::stSHOWN> CMsgBox::Shown()
{
    return g_lstShown;
}

void CMsgBox::ClearShown()
{
    // Only the record is emptied; queued answers and file names, and the last proposal and title,
    // stay.
    g_lstShown.clear();
}
