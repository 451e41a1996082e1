// The test programs' common headers on top of the program's (see
// cmake/Pch.cmake).
#pragma once

#include "QtCommon.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
