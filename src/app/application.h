#pragma once

#include <QApplication>

namespace norvex::regist {

class MainWidget;

// The application object: fixes the program's identity, prepares the translations and
// installs the style sheet before any window exists. Owns the main window once shown.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    ~Application() override;

    void showMainWindow();
    MainWidget *mainWindow() const { return m_mainWindow; }

private:
    MainWidget *m_mainWindow = nullptr;
};

} // namespace norvex::regist
