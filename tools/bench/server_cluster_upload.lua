-- wrk: each request uploads the record of the next player (players.lua, in wrk's working folder),
-- with a growing coin count, under that player's bearer token. At the end it writes the answers
-- per wall-clock second to "<per_second>" (the first script argument), so a run with a node
-- killed halfway can report the survivor's rate after the kill.
local players = dofile("players.lua")
local threads = {}
local next_player = 0
local coins = 0
answered = {}  -- [unix second] = answers with 2xx
refused = {}   -- [unix second] = other answers

function setup(thread)
  thread:set("offset", math.random(#players))
  table.insert(threads, thread)
end

function init(args)
  per_second = args[1]
end

function request()
  next_player = (next_player + 1) % #players
  local p = players[((next_player + (offset or 0)) % #players) + 1]
  coins = coins + 1
  return wrk.format("POST", p.path, { ["Authorization"] = "Bearer " .. p.token, ["Content-Type"] = "application/json" },
    '{"CoinAmount":' .. coins .. ',"SkinList":[1001,10001]}')
end

function response(status, headers, body)
  local now = os.time()
  if status >= 200 and status < 300 then
    answered[now] = (answered[now] or 0) + 1
  else
    refused[now] = (refused[now] or 0) + 1
  end
end

function done(summary, latency, requests)
  local ok, bad = {}, {}
  local out = nil
  for _, thread in ipairs(threads) do
    out = out or thread:get("per_second")
    for second, n in pairs(thread:get("answered")) do ok[second] = (ok[second] or 0) + n end
    for second, n in pairs(thread:get("refused")) do bad[second] = (bad[second] or 0) + n end
  end
  if not out then return end
  local file = io.open(out, "w")
  for second, n in pairs(ok) do file:write(second, " ", n, " ", bad[second] or 0, "\n") end
  for second, n in pairs(bad) do
    if not ok[second] then file:write(second, " 0 ", n, "\n") end
  end
  file:close()
end
