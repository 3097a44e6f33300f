// The File and Function Browser dialogs offscreen over a program built by
// the kit and stopped in a function of its second file: the current file
// and function preselected, the function list following the file combo,
// typed texts, Cancel, Select's refusal, and a browser opened on the pick;
// the file and function lists in list windows: a double-click on a link
// opens its source, and their Print goes through the print loop to PDF.
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>

#include <filesystem>

#include "debugger/ui/model/list_browsers.h"
#include "debugger/ui/model/list_printing.h"
#include "debugger/ui/model/printing.h"
#include "debugger/ui/model/selection_dialogs.h"
#include "debugger/ui/qt/file_function_dialogs_qt.h"
#include "debugger/ui/qt/list_browsers_qt.h"
#include "debugger/ui/qt/source_views_qt.h"
#include "debugger/ui/tests/qt_program_fixture.h"

namespace {

constexpr const char* file_function_dialogs_qt_main_c =
    "int total; int scale(int n, int k);\n"
    "int main(void)\n"
    "{\n"
    "    total = scale(3, 2);\n"
    "    return total;\n"
    "}\n";
constexpr const char* file_function_dialogs_qt_scale_c =
    "int scale(int n, int k)\n"
    "{\n"
    "    return n * k;\n"
    "}\n";

class FileFunctionDialogsQt : public QtProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuildProgram({{"main.c", file_function_dialogs_qt_main_c}, {"scale.c", file_function_dialogs_qt_scale_c}}));
        StartFrame();
        run("load " + dir.file("prog.h12"));
        run("break " + dir.file("scale.c") + ":3");
        run("go");
        main_file = dir.file("main.c");
        scale_file = dir.file("scale.c");
    }
    template <typename T>
    static T* child(QWidget& w, int id)
    {
        return w.findChild<T*>(QString::number(id));
    }
    static std::vector<std::string> items(QComboBox* box)
    {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemText(i).toStdString());
        return out;
    }
    std::string main_file, scale_file;
};

TEST_F(FileFunctionDialogsQt, TheFunctionBrowserFollowsTheFileAndTheStop)
{
    FunctionBrowserWindow d(ui.mainWindow(), false);
    auto* functions = child<QComboBox>(d, FunctionDialog::FUNCTION);
    auto* files = child<QComboBox>(d, FunctionDialog::FILE);
    ASSERT_TRUE(functions && files);
    EXPECT_EQ(child<QPushButton>(d, FunctionDialog::SELECT), nullptr);
    // Stopped in scale: every function listed, "*.*" shown, scale picked.
    EXPECT_EQ(items(files), (std::vector<std::string>{main_file, scale_file, "*.*"}));
    EXPECT_EQ(files->currentText(), "*.*");
    EXPECT_EQ(functions->currentText(), "scale");
    EXPECT_EQ(BrowserSelection(), "scale");
    // Choosing main.c lists its function alone; "*.*" lists all again.
    emit files->activated(0);
    EXPECT_EQ(items(functions), std::vector<std::string>{"main"});
    EXPECT_EQ(BrowserSelection(), main_file);
    emit files->activated(2);
    EXPECT_EQ(items(functions).size(), 2u);
    // Typing into the file combo replaces the selection with the text.
    files->setEditText("sca");
    EXPECT_EQ(BrowserSelection(), "sca");
    emit functions->activated(0);
    EXPECT_EQ(BrowserSelection(), "main");
    child<QPushButton>(d, FunctionDialog::DEFAULT)->click();
    EXPECT_EQ(functions->currentText(), "scale");
    child<QPushButton>(d, FunctionDialog::OK)->click();
    EXPECT_EQ(d.result(), 1);
    BrowseSelectedFunction();
    EXPECT_NE(FindSourceBrowser(scale_file, VIEW_SOURCE), nullptr);

    // The Select template: Select and Cancel; an empty function is refused.
    FunctionBrowserWindow s(ui.mainWindow(), true);
    EXPECT_EQ(child<QPushButton>(s, FunctionDialog::OK), nullptr);
    EXPECT_EQ(child<QPushButton>(s, FunctionDialog::DEFAULT), nullptr);
    child<QComboBox>(s, FunctionDialog::FUNCTION)->setEditText("");
    child<QPushButton>(s, FunctionDialog::SELECT)->click();
    EXPECT_EQ(s.result(), 0);
    EXPECT_FALSE(s.model().functionText().size());
    child<QComboBox>(s, FunctionDialog::FUNCTION)->setEditText("main");
    child<QPushButton>(s, FunctionDialog::SELECT)->click();
    EXPECT_EQ(s.result(), 1);
    EXPECT_EQ(BrowserSelection(), "main");
}

TEST_F(FileFunctionDialogsQt, TheFileBrowserPicksCancelsAndOpens)
{
    FileBrowserWindow d(ui.mainWindow());
    auto* files = child<QComboBox>(d, FileDialog::FILE);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(items(files), (std::vector<std::string>{main_file, scale_file}));
    EXPECT_EQ(files->currentText().toStdString(), scale_file);  // the stop's file
    emit files->activated(0);
    EXPECT_EQ(BrowserSelection(), main_file);
    child<QPushButton>(d, FileDialog::CANCEL)->click();
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(BrowserSelection(), "");

    FileBrowserWindow again(ui.mainWindow());
    emit child<QComboBox>(again, FileDialog::FILE)->activated(0);
    child<QPushButton>(again, FileDialog::OK)->click();
    EXPECT_EQ(again.result(), 1);
    BrowseSelectedFile();
    EXPECT_NE(FindSourceBrowser(main_file, VIEW_SOURCE), nullptr);
}

TEST_F(FileFunctionDialogsQt, ListWindowsOpenLinksAndPrintTheirLists)
{
    ASSERT_TRUE(OpenFileBrowser());
    BrowserListWidget* files = TheQtListBrowsers().last();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->kind(), LIST_FILES);
    files->grab();
    const BrowserListWidget::Link* link = nullptr;
    for (const BrowserListWidget::Link& l : files->links())
        if (l.text == "F" + main_file)
            link = &l;
    ASSERT_NE(link, nullptr);
    // A double-click on the link opens the file's source.
    const QPoint p(static_cast<int>(link->first) * files->charWidth() + 1,
                   static_cast<int>(link->row - static_cast<size_t>(files->list().view.topLine)) *
                           files->lineHeight() + 1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, p, files->viewport()->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(files->viewport(), &dbl);
    EXPECT_NE(FindSourceBrowser(main_file, VIEW_SOURCE), nullptr);

    // Print: the list's lines through the print loop into a PDF.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("files.pdf")));
    {
        QtPrintDevice device(printer);
        ASSERT_EQ(PrintOnDevice(device, "Files List", FileListLines()), 1);
    }
    ASSERT_TRUE(WriteFunctionPrintFile(dir.file(FUNCTION_PRINT_FILE)));
    QPrinter functions(QPrinter::HighResolution);
    functions.setOutputFormat(QPrinter::PdfFormat);
    functions.setOutputFileName(QString::fromStdString(dir.file("functions.pdf")));
    {
        QtPrintDevice device(functions);
        ASSERT_EQ(PrintOnDevice(device, "Functions List", TextFileLines(dir.file(FUNCTION_PRINT_FILE))), 1);
    }
    if (!std::filesystem::exists("/usr/bin/pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(qt_test::RunTool({"/usr/bin/pdftotext", "-layout", dir.file("files.pdf"), dir.file("files.txt")}), 0);
    const std::string printed = test_support::read_file(dir.file("files.txt"));
    EXPECT_NE(printed.find("Files List"), std::string::npos) << printed;
    EXPECT_NE(printed.find(main_file), std::string::npos) << printed;
    EXPECT_NE(printed.find(scale_file), std::string::npos) << printed;
    ASSERT_EQ(qt_test::RunTool({"/usr/bin/pdftotext", "-layout", dir.file("functions.pdf"),
                                dir.file("functions.txt")}),
              0);
    const std::string listed = test_support::read_file(dir.file("functions.txt"));
    EXPECT_NE(listed.find("Function List"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Functions in file: " + scale_file), std::string::npos) << listed;
    // (the text tool joins runs of blanks)
    const size_t scale = listed.find("int scale(int");
    ASSERT_NE(scale, std::string::npos) << listed;
    EXPECT_LT(listed.find(" at 0x", scale), listed.find('\n', scale)) << listed;
}

}  // namespace
