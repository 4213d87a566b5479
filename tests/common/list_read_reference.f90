! Reference behaviour of list-directed input for the reader's tests, from the Fortran runtime.
! Usage: list_read_reference plan data
! Each line of the plan asks for one read from the data file: "r n" (n reals), "i n" (n default
! integers), "t" (a text of up to 64 characters and three reals, as an atom line), "s" (a read
! with no items), "f w d" (one real through Fw.d) or "n w" (one integer through Iw). For each read one line is written: "ok" and the targets
! (a text in brackets, reals as 64-bit patterns in hex, integers in decimal; every number starts
! as -9, a text as "?"), or "eof", or
! "bad". The run ends at the first "eof".
program list_read_reference
  implicit none
  character(len=4096) :: plan_name, data_name
  character(len=16) :: what
  real(8) :: x(64)
  integer :: n(64), count, ios, k, plan, d
  character(len=32) :: fmt
  character(len=64) :: text

  call get_command_argument(1, plan_name)
  call get_command_argument(2, data_name)
  open (newunit=plan, file=trim(plan_name), status='old', action='read')
  open (unit=10, file=trim(data_name), status='old', action='read')
  do
    read (plan, *, iostat=ios) what
    if (ios /= 0) exit
    count = 0
    if (what == 'f') then
      backspace (plan)
      read (plan, *) what, count, d
      write (fmt, '("(F", I0, ".", I0, ")")') count, d
      count = 1
    else if (what == 'n') then
      backspace (plan)
      read (plan, *) what, count
      write (fmt, '("(I", I0, ")")') count
      count = 1
    else if (what == 't') then
      count = 3
    else if (what /= 's') then
      backspace (plan)
      read (plan, *) what, count
    end if
    x = -9d0
    n = -9
    text = '?'
    select case (what)
    case ('r')
      read (10, *, iostat=ios) x(1:count)
    case ('i')
      read (10, *, iostat=ios) n(1:count)
    case ('f')
      read (10, fmt, iostat=ios) x(1)
    case ('n')
      read (10, fmt, iostat=ios) n(1)
    case ('t')
      read (10, *, iostat=ios) text, x(1:count)
    case default
      read (10, *, iostat=ios)
    end select
    if (ios < 0) then
      write (*, '(A)') 'eof'
      exit
    else if (ios > 0) then
      write (*, '(A)') 'bad'
    else if (what == 'r' .or. what == 'f') then
      write (*, '(A, *(1X, Z16.16))') 'ok', (x(k), k = 1, count)
    else if (what == 't') then
      write (*, '(A, A, A, *(1X, Z16.16))') 'ok [', trim(text), ']', (x(k), k = 1, count)
    else if (what == 'i' .or. what == 'n') then
      write (*, '(A, *(1X, I0))') 'ok', (n(k), k = 1, count)
    else
      write (*, '(A)') 'ok'
    end if
  end do
end program list_read_reference
