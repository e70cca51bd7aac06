local s = 'x' for i = 1, 18 do s = s .. s end
local t = {} for i = 1, 16000 do t[i] = s end
for k = 1, 10 do table.sort(t) end
