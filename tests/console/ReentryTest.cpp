#include "HostedConsole.h"
#include "ModalAnswerer.h"
#include "TestEvents.h"

#include <console/Console.h>
#include <vcl/Menus.h>
#include <vcl/StdCtrls.h>
#include <vcl/SysUtils.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

// Whatever a box or dialog of the console is open for, a timer of the host may destroy the
// console, its window or its owner meanwhile; nothing of them is touched afterwards. These run
// under AddressSanitizer too, which reports any use after free and any leak.

namespace {

using namespace console;
using namespace vcl;

enum class Destroyed { Owner, Console, Window };

enum class Shown { Modal, Popup };

// How the box, dialog or menu comes up, and what the user does before the host's timer fires.
struct Opening {
    const char* Name;
    std::function<void(ModalAnswerer& Answerer)> Before;
    std::function<void(TConsole& Console)> Open;
    Shown As = Shown::Modal;
};

void PrintTo(const Opening& O, std::ostream* Out) {
    *Out << O.Name;
}

class Reentry : public HostedConsole,
                public ::testing::WithParamInterface<std::tuple<Opening, Destroyed>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Console->Show());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window().Widget()));
    }

    // Destroys what the case names, as a host's timer would, and closes the modal widget
    // that was open, as its user would, unless it went too.
    void DestroyWhileOpen(QPointer<QWidget> Modal) {
        switch (std::get<Destroyed>(GetParam())) {
        case Destroyed::Owner:
            Host.reset();
            break;
        case Destroyed::Console:
            delete Console;
            break;
        case Destroyed::Window:
            delete Console->ConsoleForm();
            break;
        }
        if (auto* dialog = qobject_cast<QDialog*>(Modal))
            dialog->reject();
        else if (Modal)
            Modal->close();
    }
};

TEST_P(Reentry, DestroyingWhileABoxOrDialogIsOpenTouchesNothingThatWent) {
    const auto& [opening, destroyed] = GetParam();
    ModalAnswerer answerer;
    opening.Before(answerer);
    // The answerer finds modal widgets only.
    QTimer popupWatch;
    if (opening.As == Shown::Popup) {
        QObject::connect(&popupWatch, &QTimer::timeout, [this, &popupWatch] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popupWatch.stop();
                DestroyWhileOpen(popup);
            }
        });
        popupWatch.start(10);
    } else {
        answerer.Then([this](QWidget* Modal) { DestroyWhileOpen(Modal); });
    }
    // Without its window a console that was asked to log says that it could not.
    answerer.AcceptMessageBox();
    opening.Open(*Console);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popupWatch.isActive()) << "the menu never came up";

    if (destroyed != Destroyed::Window)
        return;
    EXPECT_EQ(Console->ConsoleForm(), nullptr);
    EXPECT_FALSE(Console->Active());
    EXPECT_FALSE(Console->Show());
    Console->WriteLn("dropped");
    EXPECT_FALSE(Console->Logging());
}

// A command of the window, as a click on it runs it: from the event loop, through its guard.
void Command(TMenuItem* TConsoleForm::*Item, TConsole& Console) {
    QAction* action = (Console.ConsoleForm()->*Item)->Action();
    RunAsEvent([action] { action->trigger(); });
}

void NoUserStep(ModalAnswerer&) {}

void CancelTheJournalDialog(ModalAnswerer& Answerer) {
    Answerer.CancelDialog();
}

// A full name longer than a console string holds, which Save As refuses with an error.
void ChooseATooLongName(ModalAnswerer& Answerer) {
    Answerer.AcceptFileDialog(QDir::tempPath() + "/" + QString(250, 'n') + ".txt");
}

void TypeALineThatTheHostFailsOn(TConsole& Console) {
    Console.SetOnInputLine([](TObject*, ConsoleString) { throw Exception("The host failed"); });
    QLineEdit* field = Console.ConsoleForm()->Edit_In->ComboBox()->lineEdit();
    QTest::keyClicks(field, "abc");
    QTest::keyClick(field, Qt::Key_Return);
}

// The context menu runs a loop of its own, as a modal box does.
void OpenTheInputLinesContextMenu(TConsole& Console) {
    QLineEdit* field = Console.ConsoleForm()->Edit_In->ComboBox()->lineEdit();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            field->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(field, &event);
}

// The host's widget goes after the dialog, and with it the holder of the console's contents.
void SaveAsInAHostsWidget(TConsole& Console) {
    QWidget host;
    Console.Embed(&host);
    host.show();
    Command(&TConsoleForm::MainMenu_File_SaveAs, Console);
}

const Opening Openings[] = {
    {"SaveAsDialog", NoUserStep,
     [](TConsole& C) { Command(&TConsoleForm::MainMenu_File_SaveAs, C); }},
    {"JournalDialogOfSetLogging", NoUserStep, [](TConsole& C) { C.SetLogging(true); }},
    {"JournalDialogOfSetJournal", NoUserStep, [](TConsole& C) { C.SetJournal(""); }},
    {"JournalDialogOfAssignJournal", NoUserStep, [](TConsole& C) { C.AssignJournal(""); }},
    {"JournalDialogOfTheAssignJournalCommand", NoUserStep,
     [](TConsole& C) { Command(&TConsoleForm::MainMenu_File_AssignJournal, C); }},
    {"JournalDialogOfTheStartLoggingCommand", NoUserStep,
     [](TConsole& C) { Command(&TConsoleForm::MainMenu_File_StartLogging, C); }},
    {"JournalNotAssignedBox", CancelTheJournalDialog, [](TConsole& C) { C.SetLogging(true); }},
    {"ErrorBoxOfACommand", ChooseATooLongName,
     [](TConsole& C) { Command(&TConsoleForm::MainMenu_File_SaveAs, C); }},
    {"ErrorBoxOfATypedLine", NoUserStep, TypeALineThatTheHostFailsOn},
    {"ContextMenuOfTheInputLine", NoUserStep, OpenTheInputLinesContextMenu, Shown::Popup},
    {"SaveAsDialogOfAnEmbeddedConsole", NoUserStep, SaveAsInAHostsWidget},
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Opening, Destroyed>>& Info) {
    static const char* const destroyed[] = {"Owner", "Console", "Window"};
    return std::string(std::get<Opening>(Info.param).Name) + "_" +
           destroyed[static_cast<int>(std::get<Destroyed>(Info.param))];
}

INSTANTIATE_TEST_SUITE_P(Table, Reentry,
                         ::testing::Combine(::testing::ValuesIn(Openings),
                                            ::testing::Values(Destroyed::Owner, Destroyed::Console,
                                                              Destroyed::Window)),
                         CaseName);

} // namespace
