/*
 * Reads the integrity level from a process's token and compares it with this process's own,
 * through a function pointer that can be replaced.
 */
#include "pinning/integrity.h"

#include "system/handles.h"

IntegrityCompareProc g_runsAboveOurIntegrity = RunsAboveOurIntegrity;

long IntegrityLevelOf(HANDLE process)
{
    UniqueHandle token;
    if (!OpenProcessToken(process, TOKEN_QUERY, token.put())) {
        return -1;
    }
    // TOKEN_MANDATORY_LABEL is followed by the SID it points to.
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    long level = -1;
    if (GetTokenInformation(token.get(), TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        if (sid && IsValidSid(sid) && *GetSidSubAuthorityCount(sid) > 0) {
            // The level is the SID's last sub-authority: S-1-16-8192 has just one, at index 0,
            // giving 8192.
            level = static_cast<long>(*GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1));
        }
    }
    return level;
}

bool RunsAboveOurIntegrity(DWORD processId)
{
    const long ours = IntegrityLevelOf(GetCurrentProcess());
    // With -1 as our own level, every process whose level can be read would count as higher.
    if (ours < 0) {
        return false;
    }
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.get()) {
        return false;
    }
    return IntegrityLevelOf(process.get()) > ours;
}
