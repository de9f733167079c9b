/*
 * Drives Time_sensitive_queue with hand-picked tick values and checks which entries run, in what
 * order, and what counts and remaining times they leave. Client callbacks append to one log vector
 * held by the fixture, so a test compares that log with an exact sequence. Actions attached to a
 * client change the queue from inside a callback, which covers requeueing, removal and deletion in
 * the middle of a pass. The fixture puts Ticks on a virtual clock at 10000 before a test and
 * restores the real one afterwards.
 */
#include "engine/tqueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ticks.h"

namespace {

// Records every call into a shared log as "name:datum".
struct Client : Time_sensitive {
    std::string name;
    // Not owned. It points at the fixture's log, which outlives the clients declared in test
    // bodies.
    std::vector<std::string> *log;
    // Optional. It runs after the log entry is written, so the log keeps the order in which calls
    // began even if the action changes the queue.
    std::function<void(uint32_t, intptr_t)> action;
    Client(const char *n, std::vector<std::string> *l, bool always_ = false) : name(n), log(l) {
        // Clients with this flag are served by activate_always() during a pause, and end_pause()
        // does not move their entries.
        set_always(always_);
    }
    void handle_event(uint32_t t, intptr_t d) override {
        log->push_back(name + ":" + std::to_string(d));
        if (action)
            action(t, d);
    }
    std::function<void()> dropped;
    void dropped_from_queue() override {
        log->push_back(name + ":dropped");
        if (dropped)
            dropped();
    }
};

// Owns itself, as an effect that ends on its own does.
struct Self_owned : Time_sensitive {
    int *deleted;
    explicit Self_owned(int *d) : deleted(d) {}
    void handle_event(uint32_t, intptr_t) override {}
    void dropped_from_queue() override {
        // Count first: the member is gone after the delete. A second notice to the same object
        // would touch freed memory, so the queue must tell it once.
        ++*deleted;
        delete this;
    }
};

class TimeQueue : public ::testing::Test {
protected:
    void SetUp() override { Ticks::use_virtual(10000); }
    void TearDown() override { Ticks::use_real(); }
    // Clients are locals of a test body and die before this member, so entries still pending at
    // the end of a test depend on a client leaving the queue when it is destroyed.
    Time_sensitive_queue q;
    std::vector<std::string> log;
};

TEST_F(TimeQueue, EqualTimesRunInOrderOfAdding) {
    Client a("a", &log), b("b", &log), c("c", &log), early("e", &log);
    q.add(500, &a, 1);
    q.add(500, &b, 2);
    q.add(500, &c, 3);
    // Added last but due first: order goes by time, and order of adding only settles ties.
    q.add(400, &early, 0);
    q.activate(499);
    EXPECT_EQ(log, (std::vector<std::string>{"e:0"}));
    q.activate(500);
    EXPECT_EQ(log, (std::vector<std::string>{"e:0", "a:1", "b:2", "c:3"}));
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(a.in_queue());
}

TEST_F(TimeQueue, CountsAndRemoveTakeEarliestEntry) {
    Client a("a", &log);
    q.add(900, &a, 9);
    q.add(300, &a, 3);
    EXPECT_EQ(a.get_queue_count(), 2);
    // Without a datum the entry due first goes, here the one at 300, although it was added second.
    EXPECT_TRUE(q.remove(&a));
    EXPECT_EQ(a.get_queue_count(), 1);
    EXPECT_EQ(q.time_left(&a, 0), 900); // the later one stays
    // Datum 3 left with the entry at 300, so nothing matches and the entry at 900 stays.
    EXPECT_FALSE(q.remove(&a, 3));
    EXPECT_TRUE(q.remove(&a, 9));
    EXPECT_FALSE(q.remove(&a));
    EXPECT_EQ(a.get_queue_count(), 0);
    // -1 means not queued, which keeps it apart from 0 for an overdue entry.
    EXPECT_EQ(q.time_left(&a, 0), -1);
}

// Clearing tells each client left with no entry once, when the queue is
// already empty; one still queued elsewhere is not told.
TEST_F(TimeQueue, ClearLowersEveryCountAndTellsTheUnqueued) {
    Client a("a", &log), b("b", &log), c("c", &log);
    Time_sensitive_queue other;
    q.add(1, &a, 0);
    q.add(2, &a, 0);
    q.add(3, &b, 0);
    q.add(4, &c, 0);
    // The count spans queues: c goes from 2 to 1 when q is cleared, so it is not told until other
    // is cleared too.
    other.add(5, &c, 0);
    int deleted = 0;
    q.add(6, new Self_owned(&deleted), 0);
    auto *twice = new Self_owned(&deleted);
    q.add(7, twice, 0);
    q.add(8, twice, 1);
    bool empty_when_told = false;
    a.dropped = [&] { empty_when_told = q.empty(); };
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(a.get_queue_count(), 0);
    EXPECT_EQ(b.get_queue_count(), 0);
    EXPECT_EQ(c.get_queue_count(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:dropped", "b:dropped"}));
    EXPECT_TRUE(empty_when_told);
    EXPECT_EQ(deleted, 2); // each once, however many entries it had
    other.clear();
    EXPECT_EQ(log.back(), "c:dropped");
}

TEST_F(TimeQueue, CallbackSeesItselfUnqueuedAndMayRequeueForSamePass) {
    Client a("a", &log);
    int runs = 0;
    a.action = [&](uint32_t t, intptr_t) {
        // The entry is taken out and the count lowered before the callback, which lets a client
        // add itself again.
        EXPECT_FALSE(a.in_queue());
        // The bound ends the pass: an entry added for t is already due, so the same activate()
        // call picks it up, with data 1 and then 2.
        if (++runs < 3)
            q.add(t, &a, runs);
    };
    q.add(100, &a, 0);
    q.activate(100);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "a:1", "a:2"}));
}

TEST_F(TimeQueue, CallbackMayRemoveOthers) {
    Client a("a", &log), b("b", &log);
    // b is due in the same pass. A pass that had fetched b's entry before calling a would still
    // log it.
    a.action = [&](uint32_t, intptr_t) { q.remove(&b); };
    q.add(100, &a, 0);
    q.add(100, &b, 0);
    q.activate(200);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
    EXPECT_EQ(b.get_queue_count(), 0);
}

TEST_F(TimeQueue, EntryAddedDuringPauseCountsFromItsEnd) {
    Client a("a", &log);
    q.pause(10000);
    Ticks::advance(2000);
    // Added at 12000 for 12500, so 500 ticks remain. The pause ends at 15000 and the entry must
    // run at 15500; shifting it by the whole 5000 ms pause would give 17500.
    q.add(Ticks::now() + 500, &a, 0);
    Ticks::advance(3000);
    q.end_pause(Ticks::now()); // 15000
    EXPECT_FALSE(q.paused());
    EXPECT_EQ(q.get_pause_start(), 0u);
    EXPECT_EQ(q.time_left(&a, 15000), 500);
    q.activate(15499);
    EXPECT_TRUE(log.empty());
    q.activate(15500);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(TimeQueue, NestedPausesShiftOnlyAtTheOuterEnd) {
    Client a("a", &log), always("x", &log, true);
    q.add(11000, &a, 0);
    q.add(11000, &always, 0);
    q.pause(10000);
    q.pause(10500);
    // Only lowers the nesting count; the start stays 10000 and no entry moves.
    q.end_pause(12000); // inner
    EXPECT_TRUE(q.paused());
    EXPECT_EQ(q.get_pause_start(), 10000u);
    // While paused, time_left measures from the pause start.
    EXPECT_EQ(q.time_left(&a, 12000), 1000);
    q.end_pause(13000);                        // outer: 3000 ms
    EXPECT_EQ(q.time_left(&a, 13000), 1000);   // 14000 - 13000
    EXPECT_EQ(q.time_left(&always, 13000), 0); // not moved, overdue
    q.end_pause(14000);                        // unmatched: ignored
    EXPECT_EQ(q.get_pause_count(), 0);
    EXPECT_EQ(q.time_left(&a, 13000), 1000);
}

TEST_F(TimeQueue, EndPauseBeforeItsStartMovesNothing) {
    Client a("a", &log);
    q.add(11000, &a, 0);
    q.pause(12000);
    // The end lies 500 before the start. The pause is over, but the entry keeps its time of 11000
    // instead of being moved by a negative length.
    q.end_pause(11500);
    EXPECT_EQ(q.get_pause_start(), 0u);
    EXPECT_EQ(q.time_left(&a, 10000), 1000);
}

TEST_F(TimeQueue, ActivateAlwaysRunsOnlyAlwaysClients) {
    Client plain("p", &log), always("x", &log, true), later("l", &log, true);
    q.add(10100, &plain, 0);
    q.add(10100, &always, 1);
    q.add(10900, &later, 2);
    q.pause(10000);
    q.activate_always(10500);
    EXPECT_EQ(log, (std::vector<std::string>{"x:1"}));
    EXPECT_EQ(plain.get_queue_count(), 1);
    q.end_pause(11000);                         // pause of 1000 ms
    EXPECT_EQ(q.time_left(&plain, 11000), 100); // was 10100, now 11100
    // Still due at 10900, hence overdue. Had it moved with the pause, 900 would be left.
    EXPECT_EQ(q.time_left(&later, 11000), 0);   // always: not moved
}

TEST_F(TimeQueue, EndPauseKeepsTheQueueInOrderAroundAlwaysEntriesNotYetDue) {
    Client plain("p", &log), always("x", &log, true);
    q.add(10400, &plain, 0);
    q.add(10500, &always, 1);
    q.pause(10300);
    // With plain left in front at 10700, a pass stopping at the first entry not yet due would miss
    // the always entry at 10550.
    q.end_pause(10600); // plain moves to 10700, past the always entry
    q.activate(10550);
    EXPECT_EQ(log, (std::vector<std::string>{"x:1"}));
    q.activate(10700);
    EXPECT_EQ(log, (std::vector<std::string>{"x:1", "p:0"}));
}

TEST_F(TimeQueue, ActivateAlwaysSurvivesCallbackRemovingItsSuccessor) {
    Client a("a", &log, true), b("b", &log, true), c("c", &log, true);
    // b is next in line when a runs, so a position saved before the callback would point at a
    // removed entry. c must still be reached.
    a.action = [&](uint32_t, intptr_t) { q.remove(&b); };
    q.add(100, &a, 0);
    q.add(100, &b, 0);
    q.add(100, &c, 0);
    q.pause(50);
    q.activate_always(200);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "c:0"}));
    EXPECT_TRUE(q.empty());
}

TEST_F(TimeQueue, TimeLeftOverdueIsZero) {
    Client a("a", &log);
    q.add(10000, &a, 0);
    EXPECT_EQ(q.time_left(&a, 12000), 0);
    EXPECT_EQ(q.time_left(&a, 9000), 1000);
}

TEST_F(TimeQueue, DueTimeZeroRunsAtNextActivation) {
    Client a("a", &log), b("b", &log);
    q.add(5, &b, 0);
    // Zero is an ordinary time that sorts before 5, not a mark for "unset".
    q.add(0, &a, 0);
    q.activate(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
}

TEST_F(TimeQueue, IteratorWithOnlyReturnsThatObjectsEntries) {
    Client a("a", &log), b("b", &log);
    q.add(300, &a, 3);
    q.add(100, &b, 1);
    q.add(200, &a, 2);
    Time_sensitive_queue_iterator all(&q);
    Time_sensitive *obj;
    intptr_t d;
    int n = 0;
    while (all.next(obj, d))
        n++;
    EXPECT_EQ(n, 3);
    Time_sensitive_queue_iterator it(&q, &a);
    std::vector<intptr_t> data;
    while (it.next(obj, d)) {
        EXPECT_EQ(obj, &a);
        data.push_back(d);
    }
    // Due order, 200 before 300, with b's entry skipped.
    EXPECT_EQ(data, (std::vector<intptr_t>{2, 3}));
    EXPECT_FALSE(it.next(obj, d));
}

} // namespace

namespace {

// A client deleted while queued, or outliving its queue, leaves nothing that
// the queue would call or count later.
TEST_F(TimeQueue, DeletedClientsLeaveTheQueue) {
    auto doomed = std::make_unique<Client>("d", &log);
    Client kept("k", &log);
    q.add(100, doomed.get(), 1);
    q.add(200, &kept, 2);
    q.add(300, doomed.get(), 3);
    // Deleted by another client's callback, as a monster is when it dies.
    Client killer("x", &log);
    // doomed has entries on both sides of kept, at 100 and 300; both must vanish while the pass is
    // running.
    killer.action = [&](uint32_t, intptr_t) { doomed.reset(); };
    q.add(50, &killer, 0);
    q.activate(10400);
    EXPECT_EQ(log, (std::vector<std::string>{"x:0", "k:2"}));
    q.clear();
    EXPECT_FALSE(kept.in_queue());

    auto outliving = std::make_unique<Client>("o", &log);
    {
        Time_sensitive_queue brief;
        brief.add(10, outliving.get(), 0);
    }
    outliving.reset(); // its queue is gone: nothing to reach
}

} // namespace
