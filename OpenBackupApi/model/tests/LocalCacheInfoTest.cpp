// The local-cache information and the bandwidth schedule, as the client
// hands them out from the service's replies.

#include <cstdint>
#include <memory>
#include <string>

#include "OpenBackupApi/model/BandwidthSchedule.h"
#include "OpenBackupApi/model/LocalCacheInfo.h"
#include "ServiceFixture.h"

namespace BackupApi {
namespace {

// Fills the status and the four counters from one base, as base, base+1, base+2 and base+3, so a
// getter that read the wrong field would show a different number; with base 18446744073709551610
// the largest, base+3, is 18446744073709551613, still below the 64-bit maximum, so nothing wraps.
BackupData::LocalCacheDestination Destination(const std::string& status, std::uint64_t base) {
    BackupData::LocalCacheDestination destination;
    destination.set_status(status);
    destination.set_total_size(base);
    destination.set_total_items_count(base + 1);
    destination.set_processed_size(base + 2);
    destination.set_processed_items_count(base + 3);
    return destination;
}

class LocalCacheInfoTest : public modeltest::ServiceFixture {
protected:
    // Registers the reply before making the client call so the GetLocalCacheInfo request finds it;
    // the caller owns the returned info.
    std::unique_ptr<LocalCacheInfoInterface> Info(const BackupMessages::LocalCacheInfo& reply) {
        Service().Reply("GetLocalCacheInfo", reply);
        return std::unique_ptr<LocalCacheInfoInterface>(client->GetLocalCacheInfo());
    }
};

TEST_F(LocalCacheInfoTest, SizesAndCountsAboveTwoToTheSixtyThirdComeBackUnchanged) {
    // Every value from this base up to base+3 has the top bit set, so any pass through a signed
    // 64-bit type would turn it negative and fail the equality checks below.
    const std::uint64_t huge = 18446744073709551610ULL;
    BackupMessages::LocalCacheInfo reply;
    *reply.add_destination() = Destination("Uploading", huge);
    reply.mutable_destination(0)->set_error_message("Disk almost full");
    *reply.add_destination() = Destination("Idle", 0);
    std::unique_ptr<LocalCacheInfoInterface> info = Info(reply);

    std::unique_ptr<Iterator<LocalCacheDestinationInterface>> destinations(info->GetIterator());
    ASSERT_TRUE(destinations->Next());
    // Wrapping Current in unique_ptr takes ownership of the first item away from the iterator.
    std::unique_ptr<LocalCacheDestinationInterface> first(destinations->Current());
    EXPECT_STREQ("Uploading", first->GetStatus());
    EXPECT_EQ(huge, first->GetTotalSize());
    EXPECT_EQ(huge + 1, first->GetTotalItemsCount());
    EXPECT_EQ(huge + 2, first->GetProcessedSize());
    EXPECT_EQ(huge + 3, first->GetProcessedItemsCount());
    EXPECT_STREQ("Disk almost full", first->GetErrorMessage());
    ASSERT_TRUE(destinations->Next());
    // Current is called three times at this position but deleted only once, so repeated calls at
    // one position return the same object.
    EXPECT_STREQ("Idle", destinations->Current()->GetStatus());
    // The second destination never had an error message set, and an unset message reads back as an
    // empty string, not as null.
    EXPECT_STREQ("", destinations->Current()->GetErrorMessage());
    delete destinations->Current();
    EXPECT_FALSE(destinations->Next());
}

TEST_F(LocalCacheInfoTest, EveryIteratorHoldsItsOwnCopies) {
    BackupMessages::LocalCacheInfo reply;
    *reply.add_destination() = Destination("A", 1);
    *reply.add_destination() = Destination("B", 2);
    std::unique_ptr<LocalCacheInfoInterface> info = Info(reply);
    std::unique_ptr<Iterator<LocalCacheDestinationInterface>> first(info->GetIterator());
    std::unique_ptr<Iterator<LocalCacheDestinationInterface>> second(info->GetIterator());
    ASSERT_TRUE(first->Next());
    ASSERT_TRUE(second->Next());
    // Two iterators over one info hand out different objects for the same destination, so deleting
    // one cannot free the other's.
    EXPECT_NE(first->Current(), second->Current());
    std::unique_ptr<LocalCacheDestinationInterface> kept(second->Current());
    // Deleting one iterator (and its untaken copies) and the info leaves the
    // other's items intact.
    delete first->Current();
    first.reset();
    info.reset();
    EXPECT_STREQ("A", kept->GetStatus());
    ASSERT_TRUE(second->Next());
    EXPECT_STREQ("B", second->Current()->GetStatus());
    delete second->Current();
}

TEST_F(LocalCacheInfoTest, NoDestinationsGiveAnEmptyIterator) {
    std::unique_ptr<LocalCacheInfoInterface> info = Info(BackupMessages::LocalCacheInfo());
    std::unique_ptr<Iterator<LocalCacheDestinationInterface>> destinations(info->GetIterator());
    EXPECT_FALSE(destinations->Next());
    // An empty reply still costs exactly one request, an EmptyRequest, and the iterator reports no
    // item on its first Next.
    EXPECT_EQ(1u, RequestsOf<BackupMessages::EmptyRequest>("GetLocalCacheInfo").size());
}

TEST_F(LocalCacheInfoTest, TheBandwidthScheduleWidensWithItsSignAndKeepsItsText) {
    BackupMessages::BandwidthSchedule reply;
    // -1 and 2147483647 are the two ends of the 32-bit range, so the getters must keep both the
    // sign and the largest positive value.
    reply.set_begin(-1);
    reply.set_end(2147483647);
    reply.set_weekends(true);
    // The tab-separated plug-in list, trailing tab included, must come back byte for byte.
    reply.set_plugins("FsBackupPlugin\tExchangeBackupPlugin\t");
    Service().Reply("GetBandwidthThtottlingSchedule", reply);
    std::unique_ptr<BandwidthScheduleInterface> schedule(client->GetBandwidthThtottlingSchedule());
    EXPECT_EQ(-1, schedule->GetBegin());
    EXPECT_EQ(2147483647, schedule->GetEnd());
    EXPECT_TRUE(schedule->GetWeekends());
    EXPECT_STREQ("FsBackupPlugin\tExchangeBackupPlugin\t", schedule->GetPlugins());
    // Only the schedule request is sent, with no other call before or after it.
    EXPECT_EQ((std::vector<std::string>{"GetBandwidthThtottlingSchedule"}), Service().Methods());
}

}  // namespace
}  // namespace BackupApi
