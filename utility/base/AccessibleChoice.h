#pragma once

class QAbstractButton;

// Checkable buttons that stand for one choice of several (the sound page's eight channels, only
// one of them shown) are told to assistive tools as radio buttons, not as eight check boxes
// that each seem to switch on and off by themselves. Keyboard and mouse stay as they are.
namespace AccessibleChoice
{
// Installs the interface factory, once the application object exists.
void Install();
// Marks a button as one of a choice; an interface made for it before is made anew.
void Mark(QAbstractButton* pButton);
} // namespace AccessibleChoice
