-- Wireshark dissector for Quillmere's datagrams on UDP port 6666: a type byte, the sender's
-- name up to a 0x00, and a payload that runs to the end of the datagram. The host report that
-- answers an info request is two lines, each shown on its own.
local quillmere = Proto("quillmere", "Quillmere LAN messenger")

local type_names = {
    [0] = "Presence",
    [1] = "Chat",
    [2] = "Ring",
    [12] = "Info request",
    [13] = "Info reply",
}

local f_type = ProtoField.uint8("quillmere.type", "Type", base.DEC, type_names)
local f_sender = ProtoField.string("quillmere.sender", "Sender name")
local f_payload = ProtoField.string("quillmere.payload", "Payload")
local f_line = ProtoField.string("quillmere.report_line", "Report line")
quillmere.fields = { f_type, f_sender, f_payload, f_line }

local e_malformed = ProtoExpert.new("quillmere.malformed", "No sender name terminator",
                                    expert.group.MALFORMED, expert.severity.ERROR)
quillmere.experts = { e_malformed }

-- The report's lines end with CR LF or LF; a last line may end with the datagram.
local function add_report_lines(tree, payload, offset)
    local text = payload:string()
    local start = 1
    while start <= #text do
        local stop = text:find("\n", start, true)
        local line_end = stop or (#text + 1)
        local line = text:sub(start, line_end - 1):gsub("\r$", "")
        tree:add(f_line, payload:range(start - 1, line_end - start), line)
        start = line_end + 1
    end
end

function quillmere.dissector(buffer, pinfo, tree)
    local length = buffer:len()
    if length < 2 then
        return 0
    end
    pinfo.cols.protocol = "QUILLMERE"
    local subtree = tree:add(quillmere, buffer(), "Quillmere")
    local code = buffer(0, 1):uint()
    subtree:add(f_type, buffer(0, 1))

    local name_end = nil
    for i = 1, length - 1 do
        if buffer(i, 1):uint() == 0 then
            name_end = i
            break
        end
    end
    if name_end == nil then
        subtree:add_proto_expert_info(e_malformed)
        return length
    end
    local sender = buffer(1, name_end - 1):string()
    subtree:add(f_sender, buffer(1, name_end - 1))

    local kind = type_names[code] or ("Unknown type " .. code)
    local info = kind .. " from " .. sender
    local payload_length = length - name_end - 1
    if payload_length > 0 then
        local payload = buffer(name_end + 1, payload_length)
        local payload_item = subtree:add(f_payload, payload)
        if code == 13 then
            add_report_lines(payload_item, payload, name_end + 1)
        end
        if code == 1 then
            info = info .. ": " .. payload:string()
        end
    end
    pinfo.cols.info = info
    return length
end

DissectorTable.get("udp.port"):add(6666, quillmere)
