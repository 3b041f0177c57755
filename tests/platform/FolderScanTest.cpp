// The local mount points read from a mount table: pseudo and network file
// systems left out, escaped names decoded, each point once; and the machine's
// own table is read at all.

#include "platform/FolderScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The result keeps the order of the table. The repeated disk counts once, lines without enough
// fields or with a relative mount point are skipped, and the last line counts although no newline
// ends it. In the table \040 is an octal escape for a space and \134 one for a backslash.
TEST(FolderScan, MountTableGivesTheLocalFileSystemsOnly) {
  const std::string table =
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw,nosuid 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "udev /dev devtmpfs rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//server/share /mnt/share cifs rw 0 0\n"
      "sshfs#me@host: /mnt/ssh fuse.sshfs rw 0 0\n"
      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
      "/dev/sdc1 /media/back\\134slash btrfs rw 0 0\n"
      "broken-line-without-fields\n"
      "/dev/sdd1 relative ext4 rw 0 0\n"
      "\n"
      "/dev/sde1 /last xfs rw 0 0";
  const std::vector<std::string> expected = {"/", "/home", "/media/My Disk", "/media/back\\slash", "/last"};
  EXPECT_EQ(ParseLocalMountPoints(table), expected);
  EXPECT_TRUE(ParseLocalMountPoints("").empty());
}

TEST(FolderScan, TheMachinesOwnTableNeverOffersProc) {
  for (const std::string& point : GetLocalMountPoints()) {
    EXPECT_EQ(point[0], '/');
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_NE(point.rfind("/proc", 0), 0u) << point;
  }
}

TEST(FolderScan, ALinkIsReadAsALink) {
  EntryFacts facts;
  ASSERT_TRUE(GetEntryFacts("/proc/self", facts));
  // /proc/self is a link to a folder, so following it would report a folder here.
  EXPECT_EQ(facts.kind, FolderEntry::kLink);
  EXPECT_FALSE(GetEntryFacts("/no/such/path/at/all", facts));
  EXPECT_FALSE(GetEntryFacts(nullptr, facts));
  CFolderReader missing("/no/such/folder");
  FolderEntry entry;
  EXPECT_FALSE(missing.IsOpen());
  // Reading from a folder that did not open simply yields no entries.
  EXPECT_FALSE(missing.Next(entry));
}
