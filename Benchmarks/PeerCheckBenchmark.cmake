orvella_benchmark(PeerCheckBenchmark DEPENDS PlatformCodeIdentity)
# The benchmark checks itself: it carries the note its requirement names.
orvella_identity_note(PeerCheckBenchmark IDENTIFIER tech.larkspan.orvella.peer-check-benchmark)
