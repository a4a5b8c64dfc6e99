-- wrk script: every thread stops after its share of a request budget (the first argument after
-- "--"), so that a run is bounded in count as well as by wrk's -d; at the end it prints one line
-- of figures for the load script to pick up. The server closes every connection after its reply
-- without saying so in a "Connection" field; wrk learns of it only when its next read on that
-- connection fails, so it counts one read error per reply: those are shown as "closed", apart from
-- the errors. Requests are counted as they are made: a response() callback would make wrk copy
-- every body into Lua, which costs more for some servers' replies than for others'.
local budget = 0
local made = 0
local text

function init(args)
  budget = tonumber(args[1]) or 100000
  text = wrk.format()
end

function request()
  made = made + 1
  if made >= budget then
    wrk.thread:stop()
  end
  return text
end

function done(summary, latency)
  local errors = summary.errors
  local seconds = summary.duration / 1e6
  io.write(string.format(
    "figures: requests=%d seconds=%.2f rps=%.0f p50_us=%d p90_us=%d p99_us=%d max_us=%d errors=%d non2xx=%d closed=%d\n",
    summary.requests, seconds, summary.requests / seconds,
    latency:percentile(50), latency:percentile(90), latency:percentile(99), latency.max,
    errors.connect + errors.write + errors.timeout, errors.status, errors.read))
end
