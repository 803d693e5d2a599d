#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes the calling thread meet file modes as an ordinary user does, also when the tests run as
// root: the capabilities that pass over them are out of its effective set while this lives.
// Capabilities are per thread: work done on other threads meanwhile keeps them.
class OwnerRightsOnly
{
public:
    OwnerRightsOnly()
    {
        m_valid = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_valid)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_valid = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~OwnerRightsOnly()
    {
        if (m_valid)
            (void)::syscall(SYS_capset, &m_header, m_saved);
    }
    OwnerRightsOnly(const OwnerRightsOnly &) = delete;
    OwnerRightsOnly &operator=(const OwnerRightsOnly &) = delete;

private:
    __user_cap_header_struct m_header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_valid = false;
};
