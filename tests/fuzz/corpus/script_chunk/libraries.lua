local parts = {}
for word in ("dry wind over dunes"):gmatch("%a+") do parts[#parts + 1] = word:rep(2, "-") end
table.sort(parts)
print(table.concat(parts, ","), utf8.char(72, 228), math.floor(3.7), string.format("%5.2f", 1 / 3))
local ok, err = pcall(error, {code = 1})
setmetatable({}, {__index = function(t, k) return k end})
