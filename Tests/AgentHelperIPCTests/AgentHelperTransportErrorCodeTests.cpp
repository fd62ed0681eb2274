/*
 * Fixes AgentHelperTransportErrorCode's wire contract: the order of allCases, each case's raw
 * value and its message text. The table lists cases in allCases order, so the i-th case must have
 * raw value i + 1. Each case must also round-trip through fromRawValue and map to an
 * AgentHelperRemoteError in the io.orvella.agent-helper-transport domain carrying the same code
 * and the listed text.
 */
#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace orvella {
namespace {

using Code = AgentHelperTransportErrorCode;

TEST(AgentHelperTransportErrorCodeTest, CodesAndMessagesArePartOfTheProtocol) {
    const std::vector<std::pair<Code::Case, std::string>> table{
        {Code::requestTooLarge, "Control request exceeds its byte budget"},
        {Code::responseTooLarge, "Control response exceeds its byte budget"},
        {Code::malformedPayload, "Control payload is malformed"},
        {Code::unsupportedProtocol, "Control protocol version is unsupported"},
        {Code::unexpectedMessage, "Control message kind is unexpected"},
        {Code::authenticationRejected, "Control peer authentication failed"},
        {Code::sessionOwnershipMismatch, "Control session belongs to another connection"},
        {Code::missingProxy, "Control XPC proxy is unavailable"},
        {Code::emptyResponse, "Control XPC returned no response"},
        {Code::mismatchedRequestID, "Control response correlation identifier does not match"},
        {Code::requestTimedOut, "Control XPC request exceeded its transport deadline"},
    };
    // The size check guards the index loop below, so a case added without a table row fails here
    // instead of going unchecked.
    ASSERT_EQ(table.size(), Code::allCases.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Code code{table[i].first};
        EXPECT_EQ(Code::allCases[i], table[i].first);
        // Raw values start at 1, so the eleven cases span 1 through 11.
        EXPECT_EQ(code.rawValue(), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(Code::fromRawValue(code.rawValue()), code);
        EXPECT_EQ(code.nsError(), (AgentHelperRemoteError{"io.orvella.agent-helper-transport",
                                                          code.rawValue(), table[i].second}));
    }
    // Zero, 12 (one past the last case) and negative values must all map to no case.
    for (const std::int64_t raw : {std::int64_t{0}, std::int64_t{12}, std::int64_t{-1}, std::int64_t{-7}}) {
        EXPECT_FALSE(Code::fromRawValue(raw).has_value()) << raw;
    }
}

} // namespace
} // namespace orvella
