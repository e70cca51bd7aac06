xpcall(error, function() while true do end end)
function f(...) return xpcall(f, function() while true do end end, ...) end
