# Splits a byte stream into SysEx messages (F0 ... F7) and checks what a
# recorder received against the image that was sent.
#
# Input kinds (-v kind=...):
#   od        `od -An -v -tx1 IMAGE`; prints the image's messages, one a line,
#             in upper-case hex (the expected messages)
#   amidi     `amidi -d -T monotonic` output, which rawmidi_recorder and the
#             emulated pedal write too: "SECONDS.NANOSECONDS) HEX" lines;
#             each message takes the time stamp of the line holding its F0
#   aseqdump  `aseqdump` output: one "System exclusive" event a line; a
#             message must arrive whole, as one event
#
# For amidi and aseqdump:
#   -v label=TEXT       name printed in front of each line
#   -v from=NN -v to=NN the marks F0 7D 7F NN F7 around the messages to check
#                       (the last FROM before the first TO after it)
#   -v expect=FILE      the expected messages (from kind=od); "-" expects none
#   -v prefix=1         the messages received must be the first ones expected
#   -v tally=1          also print how many of the expected messages arrived
#                       whole (in order, others missing or cut in between),
#                       cut off, and missing
#   -v pace=full|normal check the gaps between arrivals (amidi only): at least
#                       15 ms after each message at full pace, length / 3 + 10 ms
#                       (remainder dropped) at the normal pace, less -v tol=MS
# Prints "<label>: ..." lines, and one "RESULT <label> key=value ..." line.
# Exits 1 when a check fails.

BEGIN {
    if (tol == "") tol = 2
    # A message that arrives late (after a scheduling delay between the
    # sender's clock reading and the delivery) shortens the gap after it by the
    # delay. Such a short gap is accepted when the span from one of the WINDOW
    # messages before it is at least the sum of their pauses less the tolerance.
    # On a busy host the emulated USB path can hold a backlog of several
    # messages and deliver them in a burst (gaps of 9.6 and 1.5 ms after one
    # of 59 ms, seen at full pace): 16 messages cover 240 ms of it.
    window = 16
    n = 0; active = 0; finished = 0; inmsg = 0; stray = 0; broken = 0; pieces = 0
}

function emit(m, ts,    code) {
    if (kind == "od") { print m; return }
    if (length(m) == 10 && substr(m, 1, 6) == "F07D7F") {
        code = substr(m, 7, 2)
        if (code == from && !finished) { active = 1; n = 0; stray = 0; broken = 0; pieces = 0 }
        else if (code == to && active) { active = 0; finished = 1 }
        return
    }
    if (active) { n++; msg[n] = m; at[n] = ts }
}

function feed(s, ts,    i, len, b, start) {
    len = length(s); start = 1
    for (i = 1; i < len; i += 2) {
        b = substr(s, i, 2)
        if (b == "F0") {
            if (inmsg) { if (active) broken++; }
            inmsg = 1; cur = ""; start = i; curts = ts
        } else if (b == "F7" && inmsg) {
            cur = cur substr(s, start, i + 2 - start)
            emit(cur, curts)
            inmsg = 0; start = i + 2
        } else if (!inmsg) {
            if (active) stray++
            start = i + 2
        }
    }
    if (inmsg) cur = cur substr(s, start)
}

kind == "od" { s = toupper($0); gsub(/[ \t]/, "", s); feed(s, 0); next }

kind == "amidi" && /^[0-9]+\.[0-9]+\) / {
    ts = $1; sub(/\)$/, "", ts)
    s = $0; sub(/^[^)]*\) */, "", s); gsub(/[ \t]/, "", s)
    feed(toupper(s), ts + 0)
    next
}

kind == "aseqdump" && /System exclusive/ {
    s = $0; sub(/^.*System exclusive */, "", s); gsub(/[ \t]/, "", s); s = toupper(s)
    # The last event ended inside a message, and this one goes on with it: the
    # message came in pieces. (A new F0 there means it was cut off instead.)
    if (inmsg && active && substr(s, 1, 2) != "F0") pieces++
    feed(s, 0)
    next
}

function pause_of(m) { return pace == "full" ? 15 : int(length(m) / 2 / 3) + 10 }

# "9, 493 x 599, 9": the message lengths in bytes, runs folded.
function sizes(    i, out, run, last, l) {
    out = ""; run = 0; last = -1
    for (i = 1; i <= n + 1; i++) {
        l = i <= n ? length(msg[i]) / 2 : -2
        if (l == last) { run++; continue }
        if (run > 0) out = out (out == "" ? "" : ", ") (run > 1 ? run " x " : "") last
        last = l; run = 1
    }
    return out == "" ? "none" : out
}

END {
    if (kind == "od") exit 0
    bad = 0
    if (!finished) { print label ": the closing mark F0 7D 7F " to " F7 was not recorded"; bad = 1 }

    ne = 0
    if (expect != "-") while ((getline line < expect) > 0) { ne++; want[ne] = line }
    total_bytes = 0
    for (i = 1; i <= n; i++) total_bytes += length(msg[i]) / 2

    printf "%s: %d messages received (%d bytes; sizes %s)", label, n, total_bytes, sizes()
    if (prefix) printf ", the first %d of %d expected\n", n, ne; else printf ", %d expected\n", ne
    if (stray || broken) { printf "%s: %d bytes outside messages, %d messages cut off\n", label, stray, broken; bad = 1 }
    if (pieces) { printf "%s: %d messages arrived in more than one event\n", label, pieces; bad = 1 }

    mismatch = 0
    for (i = 1; i <= n && i <= ne; i++) if (msg[i] != want[i]) { mismatch = i; break }
    if (mismatch) {
        printf "%s: message %d differs from the image's (%d bytes received, %d expected)\n", label, mismatch, length(msg[mismatch]) / 2, length(want[mismatch]) / 2
        bad = 1
    } else if ((!prefix && n != ne) || (prefix && n > ne)) {
        printf "%s: wrong number of messages\n", label
        bad = 1
    } else if (n > 0) {
        if (pieces) printf "%s: every message unchanged, in order, once its pieces are joined\n", label
        else printf "%s: every message whole and unchanged, in order%s\n", label, (kind == "aseqdump" ? ", each one event" : "")
    }

    result = sprintf("RESULT %s messages=%d bytes=%d", label, n, total_bytes)
    if (tally && expect != "-") {
        matched = 0; j = 1
        for (i = 1; i <= n; i++) {
            for (k = j; k <= ne && want[k] != msg[i]; k++) ;
            if (k <= ne) { matched++; j = k + 1 }
        }
        printf "%s: of the %d messages sent, %d arrived whole, %d cut off, %d not at all\n", label, ne, matched, broken, ne - matched - broken
        result = result sprintf(" whole=%d cut=%d missing=%d", matched, broken, ne - matched - broken)
    }
    if (pace != "" && n > 1) {
        min_gap = 1e9; short = 0; late = 0; unjudged = 0; failed = 0
        for (i = 2; i <= n; i++) {
            p = pause_of(msg[i - 1])
            g = (at[i] - at[i - 1]) * 1000
            if (g < min_gap) { min_gap = g; min_bound = p; min_at = i }
            if (g >= p - tol) continue
            short++
            # Before the first gap there is no earlier message to measure a
            # late arrival against; the first delivery through the guest's
            # freshly started sequencer was seen up to about 40 ms late under
            # emulation. That one gap is reported, not judged.
            if (i == 2) {
                printf "%s: first gap %.3f ms (its bound: %d ms less %s ms) not judged: nothing before message 1 tells a late first arrival from a short pause\n", label, g, p, tol
                unjudged++
                continue
            }
            ok = 0; sum = p
            for (j = i - 2; j >= 1 && j >= i - window; j--) {
                sum += pause_of(msg[j])
                if ((at[i] - at[j]) * 1000 >= sum - tol) { ok = 1; break }
            }
            if (ok) { late++; continue }
            # The gap before message 3 has message 1 alone to be measured
            # from, and message 1 may have been late itself: when messages 1
            # and 2 both came late (the Windows program's first two sends under
            # Wine take milliseconds more than the next ones; once, the Linux
            # program's too), nothing tells that from a short pause either.
            if (i == 3) {
                printf "%s: second gap %.3f ms (its bound: %d ms less %s ms) not judged: measured from message 1 it is %.3f ms, but message 1 may have been late itself\n", label, g, p, tol, (at[3] - at[1]) * 1000
                unjudged++
                continue
            }
            failed++
            if (failed <= 5) printf "%s: message %d arrived %.3f ms after message %d, whose pause is %d ms (tolerance %s ms)\n", label, i, g, i - 1, p, tol
        }
        span = (at[n] - at[1]) * 1000
        bound = 0
        for (i = 1; i < n; i++) bound += pause_of(msg[i])
        printf "%s: smallest gap %.3f ms, before message %d (its bound: %d ms less %s ms)\n", label, min_gap, min_at, min_bound, tol
        printf "%s: %d of %d gaps under their bound less the tolerance; %d of them after a late arrival (the span from an earlier message meets the sum of the pauses), %d not judged (the first two), %d not\n", label, short, n - 1, late, unjudged, failed
        printf "%s: first to last arrival %.1f ms; lower bound from the pauses %d ms; ratio %.4f\n", label, span, bound, (bound > 0 ? span / bound : 0)
        result = result sprintf(" min_gap_ms=%.3f min_gap_bound_ms=%d short_gaps=%d late_compensated=%d unjudged=%d too_short=%d span_ms=%.1f bound_ms=%d ratio=%.4f first_at=%.6f last_at=%.6f", min_gap, min_bound, short, late, unjudged, failed, span, bound, bound > 0 ? span / bound : 0, at[1], at[n])
        if (failed) bad = 1
    }
    print result
    exit bad
}
