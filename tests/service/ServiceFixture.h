#pragma once

#include <QFile>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/httpUtil.h"
#include "support/ScriptedServer.h"
#include "support/TestEnv.h"
#include "ui/ModalRecorder.h"

// The child of `parent` named `name`; a failure when there is none.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The text of the last message box, empty when there was none.
inline QString lastText(const ModalRecorder& boxes)
{
    return boxes.count() ? boxes.last().text : QString();
}

// A data folder whose settings point the web-service client at a scripted
// server of the test's own.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::prepareDataFolder();
        QFile::remove(QStringLiteral("Lorvane.ini"));
        server = std::make_unique<ScriptedServer>();
        writeAddress("127.0.0.1", std::to_string(server->port()), "svc");
        client = Singleton<httpUtil>::instance();
        client->loadAddress();
        client->setToken(std::string());
    }
    void TearDown() override
    {
        client->setToken(std::string());
        server.reset();
    }

    static void writeAddress(const std::string& host, const std::string& port, const std::string& project)
    {
        QFile file(QStringLiteral("Lorvane.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = "[General]\nhost=" + host + "\nport=" + port + "\nproject=" + project + "\n";
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::unique_ptr<ScriptedServer> server;
    httpUtil* client = nullptr;
};
