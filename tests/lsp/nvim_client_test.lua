-- Neovim's own language client drives `zyntest --lsp` on a script with
-- planted mistakes: diagnostics, hover, definition, references, rename,
-- completion and a quick fix, each compared with what the script holds.
-- Run: nvim --headless -u NONE -i NONE -n -c "luafile nvim_client_test.lua"
-- with ZYNTEST naming the program and WORK a fresh folder.
local zyntest = assert(os.getenv("ZYNTEST"), "ZYNTEST names the program")
local work = assert(os.getenv("WORK"), "WORK names a scratch folder")
local failures = {}

local function check(ok, what)
  if not ok then table.insert(failures, what) end
end

-- The script, in code page 437 (byte 196 is the box line "─"), CR LF ends.
local lines = {
  "@;@@NAME@ Planted mistakes",
  "@GLOD@ +5",
  "@IF@ MARIED `0Your spouse waves.",
  "@GOTO@ @#SHOP",
  "\196\196 a box line \196\196",
  "@#SHOP",
  "`%The shop is open.",
  "@GOTO@ @#NOWHERE",
}
local path = work .. "/PLANTED.ZYN"
local file = assert(io.open(path, "wb"))
file:write(table.concat(lines, "\r\n") .. "\r\n")
file:close()

vim.cmd("edit ++enc=cp437 ++ff=dos " .. path)
local buffer = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({ name = "zyntest", cmd = { zyntest, "--lsp" }, root_dir = work })
check(client_id ~= nil, "the client started the server")
vim.lsp.buf_attach_client(buffer, client_id)
local client = vim.lsp.get_client_by_id(client_id)
check(vim.wait(5000, function() return client.initialized end), "the server answered initialize")

local function codes()
  local found = {}
  for _, d in ipairs(vim.diagnostic.get(buffer)) do table.insert(found, (d.lnum + 1) .. ":" .. tostring(d.code)) end
  table.sort(found)
  return table.concat(found, " ")
end

check(vim.wait(5000, function() return #vim.diagnostic.get(buffer) > 0 end), "diagnostics arrived")
local expected = "2:unknown-command 3:condition 5:unreachable 8:missing-label"
check(codes() == expected, "diagnostics: " .. codes() .. " (expected " .. expected .. ")")

local uri = vim.uri_from_bufnr(buffer)
local function request(method, line, character, extra)
  local params = { textDocument = { uri = uri }, position = { line = line, character = character } }
  for k, v in pairs(extra or {}) do params[k] = v end
  local answers = vim.lsp.buf_request_sync(buffer, method, params, 3000) or {}
  local answer = answers[client_id] or {}
  -- Neovim 0.7 names the error "error", later ones "err".
  local err = answer.err or answer.error
  check(err == nil, method .. " answered without error: " .. vim.inspect(err))
  return answer.result
end

-- Hover on a keyword: its syntax, text and example from the manual.
local hover = request("textDocument/hover", 3, 2)
local hover_text = hover and hover.contents and hover.contents.value or ""
check(hover_text:find("@GOTO@ label", 1, true) ~= nil, "hover of @GOTO@ shows its syntax: " .. hover_text)
check(hover_text:find("Finds line 6", 1, true) ~= nil, "hover of @GOTO@ shows the line it finds: " .. hover_text)

-- Definition of the jump: the label line.
local definition = request("textDocument/definition", 3, 9)
local target = definition and (definition.range or (definition[1] and definition[1].range))
check(target ~= nil and target.start.line == 5, "definition of the jump is line 6: " .. vim.inspect(definition))

-- References of the label: its line and the jump.
local references = request("textDocument/references", 5, 3, { context = { includeDeclaration = true } }) or {}
local reference_lines = {}
for _, r in ipairs(references) do table.insert(reference_lines, r.range.start.line) end
table.sort(reference_lines)
check(table.concat(reference_lines, ",") == "3,5", "references of @#SHOP: " .. table.concat(reference_lines, ","))

-- Completion after "@GO" offers @GOTO@ (and @GOLD@).
vim.api.nvim_buf_set_lines(buffer, 8, 8, false, { "@GO" })
local completion = request("textDocument/completion", 8, 3) or {}
local items = completion.items or completion
local labels = {}
for _, item in ipairs(items) do labels[item.label] = true end
check(labels["@GOTO@"] and labels["@GOLD@"], "completion after @GO offers @GOTO@ and @GOLD@")
vim.api.nvim_buf_set_lines(buffer, 8, 9, false, {})

-- The edit reached the server incrementally: the same diagnostics again.
check(vim.wait(5000, function() return codes() == expected end), "diagnostics after the edits: " .. codes())

-- A quick fix: "@GLOD@" becomes "@GOLD@".
local actions = request("textDocument/codeAction", 1, 0,
  { range = { start = { line = 1, character = 0 }, ["end"] = { line = 1, character = 0 } },
    context = { diagnostics = vim.lsp.diagnostic.get_line_diagnostics(buffer, 1) } }) or {}
local fix
for _, action in ipairs(actions) do
  if action.title:find("Change to", 1, true) then fix = action end
end
check(fix ~= nil, "a quick fix for @GLOD@")
if fix then vim.lsp.util.apply_workspace_edit(fix.edit, client.offset_encoding) end
check(vim.api.nvim_buf_get_lines(buffer, 1, 2, false)[1] == "@GOLD@ +5", "the quick fix made line 2 @GOLD@ +5")

-- Rename of the label: its line and the jump, the box line left as it was.
local rename = request("textDocument/rename", 5, 3, { newName = "STORE" })
if rename then vim.lsp.util.apply_workspace_edit(rename, client.offset_encoding) end
local now = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
check(now[4] == "@GOTO@ @#STORE" and now[6] == "@#STORE", "rename: " .. vim.inspect(now))
check(now[5] == "── a box line ──", "the box line is shown as code page 437: " .. tostring(now[5]))
check(vim.wait(5000, function() return codes() == "3:condition 5:unreachable 8:missing-label" end), "diagnostics after the fixes: " .. codes())

-- A rename that would take another jump's line is refused.
local answers = vim.lsp.buf_request_sync(buffer, "textDocument/rename",
  { textDocument = { uri = uri }, position = { line = 5, character = 3 }, newName = "NOWHERE" }, 3000) or {}
local refused = answers[client_id] and (answers[client_id].err or answers[client_id].error)
check(refused ~= nil and tostring(refused.message):find("would then find", 1, true) ~= nil,
  "the clashing rename is refused: " .. vim.inspect(refused))

check(client.offset_encoding == "utf-16", "the client counts in UTF-16: " .. tostring(client.offset_encoding))

vim.lsp.stop_client(client_id)
vim.wait(3000, function() return vim.lsp.get_client_by_id(client_id) == nil end)

if #failures > 0 then
  io.stderr:write("FAILED:\n  " .. table.concat(failures, "\n  ") .. "\n")
  vim.cmd("cquit 1")
else
  io.stdout:write("nvim client: all checks passed\n")
  vim.cmd("qall!")
end
