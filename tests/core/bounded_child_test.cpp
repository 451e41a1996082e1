// The bounds of a look run in a child: counted in the child's own processor
// time, so a busy machine (or a child that waits for its turn) is no reason
// to kill it; the clock's bound ends one that waits rather than works.
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

#include "core/BoundedChild.h"

namespace {

boundedchild::Outcome runShell(const char* script, int processorMs)
{
    return boundedchild::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script)},
                             processorMs);
}

}  // namespace

TEST(BoundedChild, TheBoundIsTheChildsProcessorTime)
{
    // Waiting costs no processor time: a child that sleeps past its bound
    // of processor time but within the clock's answers.
    const boundedchild::Outcome waited = runShell("sleep 1; echo answered", 300);
    EXPECT_EQ(waited.state, boundedchild::Outcome::Exited);
    EXPECT_EQ(waited.output.trimmed(), QByteArray("answered"));

    // Work is counted: a child that spins is killed once its own time is
    // spent, however slowly a busy machine lets it get there.
    const boundedchild::Outcome spun = runShell("while :; do :; done", 300);
    EXPECT_EQ(spun.state, boundedchild::Outcome::TimedOut);

    // One that waits for ever is ended by the clock (three times the bound
    // and 2 s), and a bound of 0 ends the child at once.
    EXPECT_EQ(runShell("exec sleep 1000", 100).state, boundedchild::Outcome::TimedOut);
    EXPECT_EQ(runShell("echo never", 0).state, boundedchild::Outcome::TimedOut);
}
